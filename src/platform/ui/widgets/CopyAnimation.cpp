/*
 * Draws two folders and a sheet of paper that flies from the open left folder to the closed right
 * one, one frame per 45 ms timer tick. The timer lambda advances frame_ modulo frameCount and asks
 * for a repaint. paintEvent maps the frame to a fraction t from 0 to 1 and places the sheet along
 * an arc. stop() parks the sheet at stopFrame, so a stopped widget still shows it near the right
 * folder.
 */
#include "platform/ui/widgets/CopyAnimation.h"

#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include <cmath>

namespace {
const QColor folderColor(0xE0, 0xA1, 0x1B);
const QColor folderEdge(0x9A, 0x67, 0x08);
const QColor ink(0x13, 0x59, 0x95);
constexpr double pi = 3.14159265358979323846;
}

CopyAnimation::CopyAnimation(QWidget* parent) : QWidget(parent), timer_(new QTimer(this))
{
    timer_->setInterval(45);
    connect(timer_, &QTimer::timeout, this, [this] {
        frame_ = (frame_ + 1) % frameCount;
        update();
    });
}

void CopyAnimation::start()
{
    // A second start while running returns early, so the sheet does not jump back to frame 0 and
    // started is not emitted again.
    if (timer_->isActive())
        return;
    frame_ = 0;
    timer_->start();
    emit started();
}

void CopyAnimation::stop()
{
    timer_->stop();
    frame_ = stopFrame;
    update();
}

bool CopyAnimation::isRunning() const
{
    return timer_->isActive();
}

void CopyAnimation::paintFolder(QPainter& painter, QPointF origin, bool open) const
{
    const double w = 46;
    const double h = 34;
    QPainterPath back;
    back.moveTo(origin + QPointF(0, 6));
    back.lineTo(origin + QPointF(0, 0));
    back.lineTo(origin + QPointF(16, 0));
    back.lineTo(origin + QPointF(20, 5));
    back.lineTo(origin + QPointF(w, 5));
    back.lineTo(origin + QPointF(w, h));
    back.lineTo(origin + QPointF(0, h));
    back.closeSubpath();
    painter.setPen(QPen(folderEdge, 1.5));
    painter.setBrush(folderColor.darker(112));
    painter.drawPath(back);
    QPainterPath front;
    const double lift = open ? 6 : 0;
    front.moveTo(origin + QPointF(lift, 11));
    front.lineTo(origin + QPointF(w + lift, 11));
    front.lineTo(origin + QPointF(w, h));
    front.lineTo(origin + QPointF(0, h));
    front.closeSubpath();
    painter.setBrush(folderColor);
    painter.drawPath(front);
}

void CopyAnimation::paintSheet(QPainter& painter, double t) const
{
    const double startX = width() / 2.0 - 98;
    const double endX = width() / 2.0 + 74;
    // x moves linearly from startX to endX, 172 pixels apart. y follows a sine arch: 26 at both
    // ends and 2 at t = 0.5, because y grows downward in Qt.
    const double x = startX + (endX - startX) * t;
    const double y = 26 - std::sin(pi * t) * 24;
    painter.save();
    painter.translate(x + 12, y + 8);
    // The sheet tilts from -25 to +25 degrees over the flight and is level at the midpoint.
    painter.rotate(-25 + 50 * t);
    painter.setPen(QPen(ink, 1.2));
    painter.setBrush(Qt::white);
    painter.drawRect(QRectF(-9, -11, 18, 22));
    painter.setPen(QPen(ink.lighter(140), 1.4));
    for (int line = 0; line < 4; ++line)
        painter.drawLine(QPointF(-5, -6 + line * 4.5), QPointF(5, -6 + line * 4.5));
    painter.restore();
}

void CopyAnimation::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double middle = width() / 2.0;
    paintFolder(painter, QPointF(middle - 110, 22), true);
    paintFolder(painter, QPointF(middle + 64, 22), false);
    // Dividing by frameCount - 1 makes the last frame, 27, land at exactly t = 1. The stop frame
    // 22 gives t ≈ 0.81.
    paintSheet(painter, double(frame_) / (frameCount - 1));
}
