/* The floor the whole-program figures are measured against: the least a program can do to
 * show a live spectrum of the recording input, with nothing of Quavera's own in it. One
 * thread, libpulse's own main loop; u8 mono at 44100 Hz in 512-byte fragments
 * (PA_STREAM_ADJUST_LATENCY); for every 512-byte block a 512-point FFT and its magnitudes,
 * the trace drawn straight into a 256 x 160 MIT-SHM image, and that image put into a
 * window on the block's arrival once 1/60 s has passed since the last put. The put asks
 * for no completion event: a put is read by the server long before the next one, 1/60 s
 * later, starts.
 *
 *   bench_floor SECONDS   records for SECONDS, then prints blocks=, puts=, lost_bytes=
 *                         (bytes the server left out of the stream) and quits
 */
#include <pulse/pulseaudio.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <time.h>

/* kPoints is 2 to the power kOrder (2^9 = 512), so the two change together. kWidth is half of
   kPoints: one column for each of bins 0 to 255, as the upper half of a real signal's transform
   mirrors the lower. */
enum { kPoints = 512, kOrder = 9, kWidth = 256, kHeight = 160 };
static const int64_t kPutIntervalNs = 1000000000 / 60;

/* Static storage starts at zero, so the first block begins empty and, with lastPutNs at 0, is
   normally put at once. */
static struct {
    pa_mainloop* loop;
    pa_stream* stream;
    xcb_connection_t* x;
    xcb_window_t window;
    xcb_gcontext_t gc;
    xcb_shm_seg_t segment;
    uint8_t depth;
    uint32_t* pixels;
    uint32_t aqua;
    /* The block being gathered: its first `filled` bytes are valid, and a fragment may end
       anywhere within it. */
    uint8_t block[kPoints];
    size_t filled;
    /* Half a turn of factors is enough, as the butterflies get the other half by subtracting. The
       sines are stored negated, for a forward transform. */
    double re[kPoints], im[kPoints], cosines[kPoints / 2], sines[kPoints / 2];
    unsigned reversed[kPoints];
    int64_t lastPutNs;
    long long blocks, puts, lostBytes;
} floor_;

static int64_t monotonicNs(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (int64_t)t.tv_sec * 1000000000 + t.tv_nsec;
}

static void die(const char* why)
{
    fprintf(stderr, "bench_floor: %s\n", why);
    exit(1);
}

/* Must run before the first block. reversed[] mirrors an index's nine bits: 1 becomes 256, 3
   becomes 384. */
static void makeTables(void)
{
    for (unsigned i = 0; i < kPoints; ++i) {
        unsigned r = 0;
        for (int b = 0; b < kOrder; ++b)
            r |= ((i >> b) & 1u) << (kOrder - 1 - b);
        floor_.reversed[i] = r;
    }
    for (int k = 0; k < kPoints / 2; ++k) {
        floor_.cosines[k] = cos(2 * M_PI * k / kPoints);
        floor_.sines[k] = -sin(2 * M_PI * k / kPoints);
    }
}

/* Magnitudes of the block's transform into re[], scaled so that a full-scale constant
 * gives 22.6 (512 / sqrt(512)), as the program's spectrum does. */
static void spectrum(void)
{
    /* Unsigned silence is 128, so 0 becomes -1 and 255 becomes 0.992. Storing in bit-reversed
       order lets the passes below work in place and leave the bins in natural order. */
    for (int i = 0; i < kPoints; ++i) {
        floor_.re[floor_.reversed[i]] = (floor_.block[i] - 128) / 128.0;
        floor_.im[floor_.reversed[i]] = 0;
    }
    /* Each pass joins transforms of `half` points into ones twice as long. The first (half 1, step
       256) uses factor 0 alone, the last (half 256, step 1) all 256, so k * step stays below the
       tables' length. */
    for (int half = 1, step = kPoints / 2; half < kPoints; half *= 2, step /= 2)
        for (int start = 0; start < kPoints; start += 2 * half)
            for (int k = 0; k < half; ++k) {
                const double wr = floor_.cosines[k * step], wi = floor_.sines[k * step];
                double* ar = &floor_.re[start + k];
                double* ai = &floor_.im[start + k];
                double* br = &floor_.re[start + k + half];
                double* bi = &floor_.im[start + k + half];
                /* Both products are taken before anything is stored, and b is written before a,
                   because b's new value needs a's old one. */
                const double tr = *br * wr - *bi * wi, ti = *br * wi + *bi * wr;
                *br = *ar - tr;
                *bi = *ai - ti;
                *ar += tr;
                *ai += ti;
            }
    const double scale = 1 / sqrt(kPoints);
    for (int i = 0; i < kPoints; ++i)
        floor_.re[i] = sqrt(floor_.re[i] * floor_.re[i] + floor_.im[i] * floor_.im[i]) * scale;
}

/* Clips as well as draws: the trace runs above the image for loud bins and reaches column 256, one
   past the last. */
static void plot(int x, int y)
{
    if (x >= 0 && x < kWidth && y >= 0 && y < kHeight)
        floor_.pixels[y * kWidth + x] = 0;
}

/* A line without its end point. */
static void line(int x0, int y0, int x1, int y1)
{
    /* Bresenham's line in integers, with dy kept negative so that one error term serves both axes.
       From (0,0) to (2,1) the error starts at 1, the first step is diagonal and the second
       horizontal: (0,0) and (1,1) are plotted. */
    const int dx = abs(x1 - x0), dy = -abs(y1 - y0), sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int error = dx + dy;
    while (x0 != x1 || y0 != y1) {
        plot(x0, y0);
        /* Both tests use the error from before either step, which is what allows a diagonal move. */
        const int e2 = 2 * error;
        if (e2 >= dy) {
            error += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            error += dx;
            y0 += sy;
        }
    }
}

/* Redraws the whole image in the memory shared with the X server, so the pixels themselves never
   pass through the connection. */
static void draw(void)
{
    for (int i = 0; i < kWidth * kHeight; ++i)
        floor_.pixels[i] = floor_.aqua;
    int x = 0, y = 0;
    for (int slot = 1; slot <= kWidth; ++slot) {
        /* Zero lies on row 144 and each unit rises 10 rows: a magnitude of 5 gives row 94, full
           scale about -82, above the image. Bin slot - 1 ends at column slot, after a first stroke
           from the top left corner. */
        const double row = 144 - floor_.re[slot - 1] * 10;
        const int next = row < -1000 ? -1000 : (int)lrint(row);
        line(x, y, slot, next);
        x = slot;
        y = next;
    }
}

static void put(void)
{
    xcb_shm_put_image(floor_.x, floor_.window, floor_.gc, kWidth, kHeight, 0, 0, kWidth, kHeight, 0, 0,
                      floor_.depth, XCB_IMAGE_FORMAT_Z_PIXMAP, 0, floor_.segment, 0);
    /* xcb only queues requests; without the flush the image could wait in its buffer. */
    xcb_flush(floor_.x);
    ++floor_.puts;
}

/* Each block is transformed and drawn even when it is not put, so the work per block does not
   depend on the put rate. */
static void onBlock(void)
{
    ++floor_.blocks;
    spectrum();
    draw();
    const int64_t now = monotonicNs();
    /* Blocks last 512 / 44100 s = 11.6 ms and the interval is 16.7 ms, so evenly spaced arrivals
       give a put on every second block, about 43 a second. Counting from `now` means a late put is
       not made up for by quicker ones. */
    if (now - floor_.lastPutNs >= kPutIntervalNs) {
        floor_.lastPutNs = now;
        put();
    }
}

static void onRead(pa_stream* stream, size_t bytes, void* unused)
{
    (void)bytes;
    (void)unused;
    const void* data;
    size_t size;
    while (pa_stream_readable_size(stream) > 0) {
        if (pa_stream_peek(stream, &data, &size) < 0 || size == 0)
            return;
        /* A null pointer with a size is a hole in the stream: there is nothing to copy, but it
           still has to be dropped below to move on. */
        if (!data) {
            floor_.lostBytes += (long long)size;
        } else {
            const uint8_t* in = data;
            /* A fragment need not match a block. With 500 bytes gathered and 100 arriving, 12
               complete the block and 88 begin the next. */
            for (size_t left = size; left > 0;) {
                size_t take = kPoints - floor_.filled;
                if (take > left)
                    take = left;
                memcpy(floor_.block + floor_.filled, in, take);
                floor_.filled += take;
                in += take;
                left -= take;
                if (floor_.filled == kPoints) {
                    floor_.filled = 0;
                    onBlock();
                }
            }
        }
        /* The data belongs to libpulse and is valid only until this drop, so it comes after the
           copying. */
        pa_stream_drop(stream);
    }
}

static void onContextState(pa_context* context, void* unused)
{
    (void)unused;
    switch (pa_context_get_state(context)) {
    case PA_CONTEXT_READY: {
        const pa_sample_spec spec = {PA_SAMPLE_U8, 44100, 1};
        pa_buffer_attr attributes;
        /* All bits set is (uint32_t)-1 in each field, which leaves the choice to the server; only
           the fragment size is asked for, 512 bytes being 512 samples in u8 mono. */
        memset(&attributes, 0xFF, sizeof attributes);
        attributes.fragsize = kPoints;
        floor_.stream = pa_stream_new(context, "floor", &spec, NULL);
        if (!floor_.stream)
            die("no stream");
        /* Set before connecting, so that no fragment arrives unheard. */
        pa_stream_set_read_callback(floor_.stream, onRead, NULL);
        if (pa_stream_connect_record(floor_.stream, NULL, &attributes, PA_STREAM_ADJUST_LATENCY) < 0)
            die("the recording did not start");
        break;
    }
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
        die("the audio server went away");
    default:
        break;
    }
}

/* The server's events (none is asked for but errors) are read and dropped. */
static void onX(pa_mainloop_api* api, pa_io_event* event, int fd, pa_io_event_flags_t flags, void* unused)
{
    (void)api;
    (void)event;
    (void)fd;
    (void)flags;
    (void)unused;
    xcb_generic_event_t* e;
    /* Polling does not block the audio on the same thread. Each event is allocated by xcb and
       freed here. */
    while ((e = xcb_poll_for_event(floor_.x)))
        free(e);
    /* A broken connection also makes the poll return null, so it has to be asked for separately. */
    if (xcb_connection_has_error(floor_.x))
        die("the X server went away");
}

static void onEnd(pa_mainloop_api* api, pa_time_event* event, const struct timeval* tv, void* unused)
{
    (void)event;
    (void)tv;
    (void)unused;
    /* Makes pa_mainloop_run return in main, which then prints the counts. */
    api->quit(api, 0);
}

static void openWindow(void)
{
    floor_.x = xcb_connect(NULL, NULL);
    if (xcb_connection_has_error(floor_.x))
        die("no X server");
    const xcb_query_extension_reply_t* shm = xcb_get_extension_data(floor_.x, &xcb_shm_id);
    if (!shm || !shm->present)
        die("the X server shares no memory");
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(floor_.x)).data;
    /* `pixels` takes four bytes a pixel. */
    if (screen->root_depth != 24 && screen->root_depth != 32)
        die("the screen is not 24 or 32 bits deep");
    floor_.depth = screen->root_depth;
    floor_.aqua = 0x0000FFFFu; /* red 0, green 255, blue 255 in the screen's 0xRRGGBB */
    floor_.window = xcb_generate_id(floor_.x);
    xcb_create_window(floor_.x, XCB_COPY_FROM_PARENT, floor_.window, screen->root, 0, 0, kWidth, kHeight, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, NULL);
    xcb_map_window(floor_.x, floor_.window);
    floor_.gc = xcb_generate_id(floor_.x);
    const uint32_t noExposures = 0;
    xcb_create_gc(floor_.x, floor_.gc, floor_.window, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
    const int id = shmget(IPC_PRIVATE, kWidth * kHeight * 4, IPC_CREAT | 0600);
    if (id < 0)
        die("no shared memory");
    floor_.pixels = shmat(id, NULL, 0);
    if (floor_.pixels == (void*)-1)
        die("no shared memory");
    floor_.segment = xcb_generate_id(floor_.x);
    /* The checked request waits for the server's answer, so both sides are attached before the
       segment is marked for removal. Once marked, it goes when the last of them detaches, however
       the program ends. */
    xcb_generic_error_t* error = xcb_request_check(floor_.x, xcb_shm_attach_checked(floor_.x, floor_.segment, id, 1));
    shmctl(id, IPC_RMID, NULL);
    if (error)
        die("the X server cannot attach the shared memory");
    xcb_flush(floor_.x);
}

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? atof(argv[1]) : 0;
    if (seconds <= 0)
        die("usage: bench_floor SECONDS");
    setvbuf(stdout, NULL, _IOLBF, 0);
    makeTables();
    openWindow();
    floor_.loop = pa_mainloop_new();
    pa_mainloop_api* api = pa_mainloop_get_api(floor_.loop);
    /* The X connection is watched by libpulse's loop, which keeps everything on one thread. */
    api->io_new(api, xcb_get_file_descriptor(floor_.x), PA_IO_EVENT_INPUT, onX, NULL);
    struct timeval end;
    /* The time runs from here, so connecting to the audio server is part of SECONDS. */
    pa_timeval_add(pa_gettimeofday(&end), (pa_usec_t)(seconds * 1e6));
    api->time_new(api, &end, onEnd, NULL);
    pa_context* context = pa_context_new(api, "Quavera floor");
    pa_context_set_state_callback(context, onContextState, NULL);
    if (pa_context_connect(context, NULL, PA_CONTEXT_NOFLAGS, NULL) < 0)
        die("no audio server");
    int status = 0;
    pa_mainloop_run(floor_.loop, &status);
    printf("blocks=%lld\nputs=%lld\nlost_bytes=%lld\n", floor_.blocks, floor_.puts, floor_.lostBytes);
    return 0;
}
