#include "platform/ui/widgets/BusyWindow.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QStackedWidget>
#include <QVBoxLayout>

BusyWindow::BusyWindow()
    : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool)
    , pages_(new QStackedWidget(this))
    , animation_(new QProgressBar)
    , gauge_(new QProgressBar)
    , message_(new QLabel)
{
    setWindowTitle(QStringLiteral("Informação"));
    resize(386, 186);
    animation_->setRange(0, 0);
    pages_->addWidget(animation_);
    pages_->addWidget(gauge_);
    auto* caption = new QLabel(QStringLiteral("<b>Informação</b>"));
    caption->setAlignment(Qt::AlignCenter);
    auto* waiting = new QLabel(QStringLiteral("Aguarde. Processando..."));
    message_->setAlignment(Qt::AlignCenter);
    message_->setStyleSheet(QStringLiteral("color: navy; font-weight: bold"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(caption);
    layout->addWidget(pages_);
    layout->addWidget(waiting);
    layout->addWidget(message_);
}

void BusyWindow::showMessage(const QString& message, int progress, int maxValue)
{
    if (progress < 0) {
        pages_->setCurrentIndex(0);
    } else {
        pages_->setCurrentIndex(1);
        gauge_->setMaximum(maxValue);
        gauge_->setValue(progress);
    }
    message_->setText(message);
    if (!isVisible())
        show();
    repaint();
    raise();
    QCoreApplication::processEvents();
}
