#include "ui/preview/plaque.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPainter>

namespace velinor {

Tplaque::Tplaque(QWidget* keysTo) : QWidget(nullptr, Qt::FramelessWindowHint | Qt::Window), keysTo_(keysTo) {
    setObjectName("Tplaque");
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
}

void Tplaque::forward(QKeyEvent* event) {
    // Up and Down move to the previous or next file; the other keys are the window's shortcuts
    // (attached to this window too) or nothing, and never reach the list, where a letter would
    // move its selection unseen.
    if (!keysTo_ || (event->key() != Qt::Key_Up && event->key() != Qt::Key_Down)) {
        event->ignore();
        return;
    }
    QKeyEvent copy(event->type(), event->key(), event->modifiers(), event->text(), event->isAutoRepeat(),
                   ushort(event->count()));
    QCoreApplication::sendEvent(keysTo_, &copy);
    event->accept();
}

void Tplaque::keyPressEvent(QKeyEvent* event) {
    forward(event);
}

void Tplaque::keyReleaseEvent(QKeyEvent* event) {
    forward(event);
}

void Tplaque::closeEvent(QCloseEvent* event) {
    event->ignore();
    hide();
}

void Tplaque::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), Qt::black);
}

}  // namespace velinor
