// Quavera's start: the application, its title, the main window (FormCreate runs as it is
// built), the About box hidden, then the message loop until the main window closes.

#include "app/PlotMenu.h"
#include "app/StartUp.h"
#include "app/Unit1.h"
#include "app/Unit2.h"
#include "platform/mousewheel/MouseWheelSupport.h"
#include "platform/wavein/PulseWaveInDriver.h"

#include <QAction>

int main(int argc, char** argv)
{
    quavera::PrepareStart();
    quavera::TApplication application(argc, argv);
    quavera::SetUpApplication(application);

    // The driver outlives the window, whose capture component closes the device as the
    // window goes.
    quavera::PulseWaveInDriver driver("Quavera");
    // The mouse software's part is there before the window's wheel component asks it for
    // the scroll lines; then the wheel over the window reaches the form as roll messages.
    quavera::MouseWheelSupport wheelSupport;
    quavera::TForm1 form1(driver);
    wheelSupport.Watch(&form1, form1.Handle());
    quavera::Form1 = &form1;
    // The plot's right-click menu; the measuring window it names is not built yet.
    quavera::PlotMenu plotMenu(form1);
    plotMenu.measuringWindowAction()->setEnabled(false);
    quavera::TForm2 form2;
    quavera::Form2 = &form2;

    form1.show();
    const int status = application.exec();
    quavera::Form2 = nullptr;
    quavera::Form1 = nullptr;
    return status;
}
