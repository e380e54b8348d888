#pragma once
// Where a tool window (the titles editor, the overlay editor) first appears: beside the main
// window on its screen, where it covers neither the list nor the picture; over the window's
// bottom right corner only when the screen has no room beside it. GUI thread only.
class QWidget;

namespace velinor {

// Moves `tool` once, the first time it is shown; later it stays where the user put it.
void PlaceBesideOnce(QWidget& tool, const QWidget& window);

}  // namespace velinor
