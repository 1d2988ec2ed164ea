#pragma once
#include <QWidget>

class QTimer;

// A sheet of paper flying from one folder to another, for as long as it runs.
// Frames advance only while the event loop gets a turn.
class CopyAnimation : public QWidget {
    Q_OBJECT
public:
    static constexpr int frameCount = 28;
    static constexpr int stopFrame = 22;

    explicit CopyAnimation(QWidget* parent = nullptr);
    void start();
    void stop();
    bool isRunning() const;
    int frame() const { return frame_; }
    QSize sizeHint() const override { return {272, 60}; }

signals:
    void started();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void paintFolder(QPainter& painter, QPointF origin, bool open) const;
    void paintSheet(QPainter& painter, double t) const;

    QTimer* timer_;
    int frame_ = stopFrame;
};
