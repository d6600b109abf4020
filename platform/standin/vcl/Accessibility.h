#pragma once
// What screen readers and other assistive tools are told of the class-library pieces where
// Qt's account of a plain widget says too little: the spin edit is a spin button with its
// value, its bounds and its two arrows; the paint box a chart whose description tells what
// it shows; a form framed as a dialog a dialog. The names themselves are the form's to give
// (its description's accessibleName), as Qt's widgets take theirs.

namespace quavera {

// Registers these accounts with Qt's accessibility, once; the pieces call it as they are
// made, so that any program or test using them gets them.
void InstallAccessibleInterfaces();

} // namespace quavera
