#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>

#include "display/windows/windows.h"

namespace objcount {

namespace {

// Qt ends the process with an abort after a fatal message, such as a
// display it cannot connect to. This ends it with a status and a line that
// say what happened instead; the reports are whole files under their
// names already, and what the run printed was flushed before the first
// window was asked for. The
// toolkit's other messages (a session without XDG_RUNTIME_DIR, say) tell
// the person at the windows nothing and would stand among the program's
// own lines: only its critical ones are passed on.
void on_toolkit_message(QtMsgType type, const QMessageLogContext&,
                        const QString& message) {
  if (type == QtDebugMsg || type == QtInfoMsg || type == QtWarningMsg) return;
  if (type != QtFatalMsg) {
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    return;
  }
  std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
  std::fputs(
      "objcount: the windows could not be shown; result pictures from this "
      "sample on are not saved\n",
      stderr);
  std::fflush(nullptr);
  // Only what the program asked to be done at a quick exit runs: the
  // toolkit is in no state to be torn down.
  std::quick_exit(1);
}

}  // namespace

void handle_toolkit_failures() {
  static bool installed = false;
  if (installed) return;
  qInstallMessageHandler(on_toolkit_message);
  installed = true;
}

}  // namespace objcount
