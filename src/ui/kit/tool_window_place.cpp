#include "ui/kit/tool_window_place.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVariant>
#include <QWidget>
#include <algorithm>

namespace velinor {

void PlaceBesideOnce(QWidget& tool, const QWidget& window) {
    if (tool.property("placed").toBool()) return;
    tool.setProperty("placed", true);
    const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    const QRect outer = window.frameGeometry();
    const QSize size = tool.frameGeometry().size().expandedTo(tool.sizeHint());
    const int top =
        std::clamp(outer.top(), area.top(), std::max(area.top(), area.bottom() + 1 - size.height()));
    if (outer.right() + 1 + size.width() <= area.right() + 1)
        tool.move(outer.right() + 1, top);
    else if (outer.left() - size.width() >= area.left())
        tool.move(outer.left() - size.width(), top);
    else
        tool.move(std::max(area.left(), outer.right() + 1 - size.width()),
                  std::max(area.top(), outer.bottom() + 1 - size.height()));
}

}  // namespace velinor
