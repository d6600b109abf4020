# The build of the Debian package (QUAVERA_DEBIAN_HARDENING), hardened as Debian builds its
# packages: dpkg-buildflags' preprocessor, compiler and linker flags with every hardening
# feature on (stack protector, checked string and memory calls, format checks, read-only
# relocations bound at start), and control-flow protection (CET) where the compiler has it. The optimisation and debugging flags stay the
# build type's own. Checked builds go without: the sanitizers replace the checked calls.
if(QUAVERA_SANITIZE OR QUAVERA_FUZZ)
    message(FATAL_ERROR "QUAVERA_DEBIAN_HARDENING goes with neither QUAVERA_SANITIZE nor QUAVERA_FUZZ")
endif()
find_program(DPKG_BUILDFLAGS dpkg-buildflags REQUIRED)
foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    # Run in the source folder, whose path the flags map to "." in debugging information.
    execute_process(
        COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                ${DPKG_BUILDFLAGS} --get ${kind}
        WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
        OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    separate_arguments(flags UNIX_COMMAND "${flags}")
    list(FILTER flags EXCLUDE REGEX "^-(O|g)")
    set(hardening_${kind} ${flags})
endforeach()
add_compile_options(${hardening_CPPFLAGS} ${hardening_CXXFLAGS})
add_link_options(${hardening_LDFLAGS})
include(CheckCXXCompilerFlag)
check_cxx_compiler_flag(-fcf-protection=full QUAVERA_HAS_CET)
if(QUAVERA_HAS_CET)
    add_compile_options(-fcf-protection=full)
endif()
