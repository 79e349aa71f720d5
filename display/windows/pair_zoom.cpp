#include "display/windows/pair_zoom.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QToolTip>
#include <QWheelEvent>
#include <QWidget>
#include <cmath>
#include <string>
#include <utility>

#include <opencv2/highgui.hpp>
#include <opencv2/imgproc.hpp>

#include "display/windows/window_names.h"
#include "display/windows/zoom_view.h"

namespace objcount {

namespace {

// A wheel notch, in the units of a wheel event's angle.
constexpr int NOTCH_ANGLE = 120;

// The client's image of one picture in the view, with the outline (a mask
// of the client, empty for none) of what the pointer points at.
cv::Mat view_of(const ZoomedPair& zoomed, const cv::Mat& full_size,
                const cv::Mat& fitted, const cv::Mat& outline) {
  const bool fitted_view_shown = is_fitted(zoomed.view, zoomed.frame);
  if (fitted_view_shown && outline.empty()) return fitted;
  cv::Mat shown = fitted_view_shown
                      ? fitted.clone()
                      : render_view(full_size, zoomed.view, zoomed.frame);
  if (outline.empty()) return shown;
  if (shown.channels() != 3) {
    cv::Mat colour;
    cv::cvtColor(
        shown, colour,
        shown.channels() == 1 ? cv::COLOR_GRAY2BGR : cv::COLOR_BGRA2BGR);
    shown = colour;
  }
  paint_outline(shown, outline, zoomed.pointed);
  return shown;
}

void draw_view(ZoomedPair& zoomed) {
  zoomed.drawing_due = false;
  if (!zoomed.active) return;
  // Both windows show the same view: the outline is found once.
  const cv::Mat outline = has_outline(zoomed.pointed)
                              ? outline_mask(zoomed.view, zoomed.frame,
                                             zoomed.facts, zoomed.pointed)
                              : cv::Mat();
  cv::imshow(ORIG_WINDOW, view_of(zoomed, zoomed.full_size.orig,
                                  zoomed.fitted.orig, outline));
  cv::imshow(RESULT_WINDOW, view_of(zoomed, zoomed.full_size.result,
                                    zoomed.fitted.result, outline));
}

// Drawn once the events waiting now are handled, so that a quick run of
// wheel notches or drag movements costs one drawing.
void draw_soon(ZoomedPair& zoomed) {
  if (zoomed.drawing_due) return;
  zoomed.drawing_due = true;
  QTimer::singleShot(0, [&zoomed] { draw_view(zoomed); });
}

void draw_soon(ZoomedPair& zoomed, const ZoomView& view) {
  if (view.zoom == zoomed.view.zoom && view.offset == zoomed.view.offset) {
    return;
  }
  zoomed.view = view;
  draw_soon(zoomed);
}

// Where in its client (the picture as shown) a point of a widget of a
// pair window is: a picture smaller than the toolkit's smallest window
// sits centred in it.
cv::Point2d client_point(const ZoomedPair& zoomed, const QWidget& widget,
                         QPoint in_widget) {
  const QWidget& window = *widget.window();
  const QPoint in_window = widget.mapTo(&window, in_widget);
  const cv::Size client = zoomed.frame.client;
  return {in_window.x() - (window.width() - client.width) / 2.0,
          in_window.y() - (window.height() - client.height) / 2.0};
}

// What the pointer points at now; both views are drawn again only when
// that changes, the tooltip follows the pointer.
void point_at(ZoomedPair& zoomed, const cv::Point2d& client,
              const QPoint& on_screen) {
  Pointed pointed;
  const bool in_client = client.x >= 0 && client.y >= 0 &&
                         client.x < zoomed.frame.client.width &&
                         client.y < zoomed.frame.client.height;
  if (in_client) {
    const cv::Point2d at = picture_point(zoomed.view, zoomed.frame, client);
    pointed = what_is_at(zoomed.facts,
                         {static_cast<int>(std::floor(at.x)),
                          static_cast<int>(std::floor(at.y))},
                         zoomed.pointed);
  }
  const std::string text = readout(zoomed.facts, pointed, zoomed.view.zoom);
  if (text.empty()) {
    QToolTip::hideText();
  } else {
    QToolTip::showText(on_screen, QString::fromStdString(text));
  }
  if (same_thing(pointed, zoomed.pointed)) return;
  zoomed.pointed = std::move(pointed);
  draw_soon(zoomed);
}

// The toolkit takes a tooltip down a moment after it is told to; once the
// pointer has left both windows, it goes at once.
void hide_readout_now() {
  QToolTip::hideText();
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (window->inherits("QTipLabel") && window->isVisible()) window->hide();
  }
}

void point_at_nothing(ZoomedPair& zoomed) {
  hide_readout_now();
  if (zoomed.pointed.kind == PointedKind::nothing) return;
  zoomed.pointed = Pointed{};
  draw_soon(zoomed);
}

void on_wheel(ZoomedPair& zoomed, const QWidget& widget,
              const QWheelEvent& wheel) {
  zoomed.wheel_angle += wheel.angleDelta().y();
  const int notches = zoomed.wheel_angle / NOTCH_ANGLE;
  zoomed.wheel_angle -= notches * NOTCH_ANGLE;
  if (notches == 0) return;
  const cv::Point2d pointer =
      client_point(zoomed, widget, wheel.position().toPoint());
  draw_soon(zoomed, zoom_about(zoomed.view, zoomed.frame, notches, pointer));
  point_at(zoomed, pointer, wheel.globalPosition().toPoint());
}

// A movement or the release of a drag, wherever the toolkit delivers it:
// to the window the drag began in, to the other, or to a window of the
// toolkit's own between them. The view follows the pointer's place on the
// screen, so an event that reaches two of them moves it once. True for
// a movement while the button is down.
bool follow_drag(ZoomedPair& zoomed, QEvent::Type type,
                 const QMouseEvent& mouse) {
  const bool released =
      (type == QEvent::MouseButtonRelease &&
       mouse.button() == Qt::LeftButton) ||
      (type == QEvent::MouseMove && !(mouse.buttons() & Qt::LeftButton));
  if (released) {
    zoomed.dragging = false;
    if (QWidget* grabber = QWidget::mouseGrabber()) grabber->releaseMouse();
    return false;
  }
  if (type != QEvent::MouseMove) return false;
  const cv::Point at(mouse.globalPos().x(), mouse.globalPos().y());
  draw_soon(zoomed, drag_view(zoomed.view_at_drag, zoomed.frame,
                              at - zoomed.drag_start));
  return true;
}

void on_mouse(ZoomedPair& zoomed, QWidget& widget, QEvent::Type type,
              const QMouseEvent& mouse) {
  const cv::Point at(mouse.globalPos().x(), mouse.globalPos().y());
  if (type == QEvent::MouseButtonDblClick) {
    zoomed.dragging = false;
    draw_soon(zoomed, fitted_view(zoomed.frame));
  } else if (type == QEvent::MouseButtonPress &&
             mouse.button() == Qt::LeftButton) {
    zoomed.dragging = true;
    zoomed.drag_start = at;
    zoomed.view_at_drag = zoomed.view;
    // The readout is a window of its own, which would stand in the drag's
    // way; it comes back with the release.
    hide_readout_now();
    // The drag follows the pointer out of the window, until the release.
    widget.grabMouse();
  } else if (zoomed.dragging && follow_drag(zoomed, type, mouse)) {
    return;
  }
  if (type == QEvent::MouseMove || type == QEvent::MouseButtonRelease) {
    point_at(zoomed, client_point(zoomed, widget, mouse.pos()),
             mouse.globalPos());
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
    if (type == QEvent::Leave && in_pair_window(target) &&
        static_cast<QWidget*>(target)->isWindow()) {
      // Out of the window: out of both, until the pointer enters the other.
      if (zoom_.pair.active && !zoom_.pair.dragging) {
        point_at_nothing(zoom_.pair);
      }
      return false;
    }
    if (zoom_.pair.active && zoom_.pair.dragging && is_mouse_event(type) &&
        type != QEvent::Wheel && !in_pair_window(target)) {
      // Delivered elsewhere: followed all the same, and left to its target.
      follow_drag(zoom_.pair, type, *static_cast<QMouseEvent*>(event));
      return false;
    }
    if (!is_mouse_event(type) || !in_pair_window(target)) return false;
    if (zoom_.pair.active) {
      if (type == QEvent::Wheel) {
        on_wheel(zoom_.pair, *static_cast<QWidget*>(target),
                 *static_cast<QWheelEvent*>(event));
      } else {
        on_mouse(zoom_.pair, *static_cast<QWidget*>(target), type,
                 *static_cast<QMouseEvent*>(event));
      }
    }
    // Taken, and accepted so that Qt hands it on to no parent widget.
    event->accept();
    return true;
  }

 private:
  PairZoom& zoom_;
};

// The toolkit reports the pointer's movements over a widget only while a
// button is down, unless the widget asks to be told of every movement.
void follow_pointer_in_pair() {
  for (QWidget* window : QApplication::topLevelWidgets()) {
    const QString name = window->objectName();
    if (name != ORIG_WINDOW && name != RESULT_WINDOW) continue;
    window->setMouseTracking(true);
    for (QWidget* child : window->findChildren<QWidget*>()) {
      child->setMouseTracking(true);
    }
  }
}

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
                   const PairPictures& fitted, SampleFacts&& facts) {
  ZoomedPair& zoomed = zoom.pair;
  zoomed = ZoomedPair{};
  zoomed.full_size = full_size;
  zoomed.fitted = fitted;
  zoomed.facts = std::move(facts);
  follow_pointer_in_pair();
  zoomed.frame = {full_size.orig.size(), fitted.orig.size()};
  zoomed.view = fitted_view(zoomed.frame);
  zoomed.active = true;
}

void stop_zooming(PairZoom& zoom) {
  if (zoom.pair.active) {
    hide_readout_now();
    if (QWidget* grabber = QWidget::mouseGrabber()) grabber->releaseMouse();
  }
  zoom.pair = ZoomedPair{};
}

}  // namespace objcount
