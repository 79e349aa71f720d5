#include "display/windows/pair_zoom.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>
#include <utility>

#include <opencv2/highgui.hpp>

#include "display/windows/window_names.h"
#include "display/windows/zoom_view.h"

namespace objcount {

namespace {

// A wheel notch, in the units of a wheel event's angle.
constexpr int NOTCH_ANGLE = 120;

void draw_view(ZoomedPair& zoomed) {
  zoomed.drawing_due = false;
  if (!zoomed.active) return;
  if (is_fitted(zoomed.view, zoomed.frame)) {
    cv::imshow(ORIG_WINDOW, zoomed.fitted.orig);
    cv::imshow(RESULT_WINDOW, zoomed.fitted.result);
    return;
  }
  cv::imshow(ORIG_WINDOW,
             render_view(zoomed.full_size.orig, zoomed.view, zoomed.frame));
  cv::imshow(RESULT_WINDOW,
             render_view(zoomed.full_size.result, zoomed.view, zoomed.frame));
}

// Drawn once the events waiting now are handled, so that a quick run of
// wheel notches or drag movements costs one drawing.
void draw_soon(ZoomedPair& zoomed, const ZoomView& view) {
  if (view.zoom == zoomed.view.zoom && view.offset == zoomed.view.offset) {
    return;
  }
  zoomed.view = view;
  if (zoomed.drawing_due) return;
  zoomed.drawing_due = true;
  QTimer::singleShot(0, [&zoomed] { draw_view(zoomed); });
}

// Where on its picture a point of a window's own area is: a picture
// smaller than the toolkit's smallest window sits centred in it.
cv::Point2d picture_point(const ZoomedPair& zoomed, const QWidget& window,
                          QPoint in_window) {
  const cv::Size client = zoomed.frame.client;
  return {in_window.x() - (window.width() - client.width) / 2.0,
          in_window.y() - (window.height() - client.height) / 2.0};
}

void on_wheel(ZoomedPair& zoomed, const QWidget& widget,
              const QWheelEvent& wheel) {
  zoomed.wheel_angle += wheel.angleDelta().y();
  const int notches = zoomed.wheel_angle / NOTCH_ANGLE;
  zoomed.wheel_angle -= notches * NOTCH_ANGLE;
  if (notches == 0) return;
  const QWidget& window = *widget.window();
  const QPoint in_window = widget.mapTo(&window, wheel.position().toPoint());
  draw_soon(zoomed, zoom_about(zoomed.view, zoomed.frame, notches,
                               picture_point(zoomed, window, in_window)));
}

void on_mouse(ZoomedPair& zoomed, QEvent::Type type, const QMouseEvent& mouse) {
  const cv::Point at(mouse.globalPos().x(), mouse.globalPos().y());
  if (type == QEvent::MouseButtonDblClick) {
    zoomed.dragging = false;
    draw_soon(zoomed, fitted_view(zoomed.frame));
  } else if (type == QEvent::MouseButtonPress &&
             mouse.button() == Qt::LeftButton) {
    zoomed.dragging = true;
    zoomed.drag_start = at;
    zoomed.view_at_drag = zoomed.view;
  } else if (type == QEvent::MouseButtonRelease &&
             mouse.button() == Qt::LeftButton) {
    zoomed.dragging = false;
  } else if (type == QEvent::MouseMove && zoomed.dragging) {
    draw_soon(zoomed, drag_view(zoomed.view_at_drag, zoomed.frame,
                                at - zoomed.drag_start));
  }
}

bool in_pair_window(QObject* target) {
  const auto* widget = qobject_cast<QWidget*>(target);
  if (widget == nullptr) return false;
  const QString name = widget->window()->objectName();
  return name == ORIG_WINDOW || name == RESULT_WINDOW;
}

bool is_control_key(const QKeyEvent& key) {
  return key.modifiers() == Qt::ControlModifier && key.key() != Qt::Key_Control;
}

bool is_mouse_event(QEvent::Type type) {
  return type == QEvent::Wheel || type == QEvent::MouseButtonPress ||
         type == QEvent::MouseButtonRelease ||
         type == QEvent::MouseButtonDblClick || type == QEvent::MouseMove;
}

// The pair's mouse events are taken through Qt's event filter, the one
// way to see them before the toolkit's own zoom does. So are the keys
// pressed with Ctrl alone: the toolkit keeps them for its shortcuts (Ctrl
// with an arrow zooms or moves one window) and never reports them as key
// presses. Their shortcuts are overridden, and the key is taken here.
class PairInputFilter : public QObject {
 public:
  explicit PairInputFilter(PairZoom& zoom) : zoom_(zoom) {}

  bool eventFilter(QObject* target, QEvent* event) override {
    const QEvent::Type type = event->type();
    if ((type == QEvent::ShortcutOverride || type == QEvent::KeyPress) &&
        in_pair_window(target) &&
        is_control_key(*static_cast<QKeyEvent*>(event))) {
      if (type == QEvent::KeyPress) zoom_.key_taken = true;
      event->accept();
      return true;
    }
    if (!is_mouse_event(type) || !in_pair_window(target)) return false;
    if (zoom_.pair.active) {
      if (type == QEvent::Wheel) {
        on_wheel(zoom_.pair, *static_cast<QWidget*>(target),
                 *static_cast<QWheelEvent*>(event));
      } else {
        on_mouse(zoom_.pair, type, *static_cast<QMouseEvent*>(event));
      }
    }
    // Taken, and accepted so that Qt hands it on to no parent widget.
    event->accept();
    return true;
  }

 private:
  PairZoom& zoom_;
};

}  // namespace

void take_pair_input(PairZoom& zoom) {
  zoom.key_taken = false;
  QCoreApplication* application = QCoreApplication::instance();
  if (zoom.input_taken || application == nullptr) return;
  // The application owns the filter and lets it go with itself.
  auto* filter = new PairInputFilter(zoom);
  filter->setParent(application);
  application->installEventFilter(filter);
  zoom.input_taken = true;
}

bool take_key_pressed(PairZoom& zoom) {
  return std::exchange(zoom.key_taken, false);
}

void start_zooming(PairZoom& zoom, const PairPictures& full_size,
                   const PairPictures& fitted) {
  ZoomedPair& zoomed = zoom.pair;
  zoomed = ZoomedPair{};
  zoomed.full_size = full_size;
  zoomed.fitted = fitted;
  zoomed.frame = {full_size.orig.size(), fitted.orig.size()};
  zoomed.view = fitted_view(zoomed.frame);
  zoomed.active = true;
}

void stop_zooming(PairZoom& zoom) { zoom.pair = ZoomedPair{}; }

}  // namespace objcount
