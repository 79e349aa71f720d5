#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>

#include "display/windows/windows.h"

namespace objcount {

namespace {

QtMessageHandler previous_handler = nullptr;

// Qt ends the process with an abort after a fatal message, such as a
// display it cannot connect to. This ends it with a status and a line that
// say what happened instead; the reports were flushed before the first
// window was asked for, so they keep everything written so far.
void on_toolkit_message(QtMsgType type, const QMessageLogContext& context,
                        const QString& message) {
  if (type != QtFatalMsg) {
    if (previous_handler != nullptr) {
      previous_handler(type, context, message);
    } else {
      std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    }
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
  previous_handler = qInstallMessageHandler(on_toolkit_message);
  installed = true;
}

}  // namespace objcount
