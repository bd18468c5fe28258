/*
 * Lets offscreen GUI tests answer modal windows by polling with 20 ms timers while a modal exec
 * loop runs. WhenShown's timer checks the active modal widget and, on the first visible match,
 * stops and deletes itself before answering, so each answer runs only once. ModalDriver instead
 * keeps its timer running and works through its steps in order.
 */
#include "platform/testing/ModalAnswer.h"

#include <QApplication>
#include <QTimer>
#include <gtest/gtest.h>

#include <utility>

void WhenShown(std::function<bool(QWidget*)> match, std::function<void(QWidget*)> answer) {
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, match, answer] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || !w->isVisible() || !match(w)) return;
        timer->stop();
        timer->deleteLater();
        answer(w);
    });
    timer->start();
}

void WhenModalShown(std::function<void(QWidget*)> answer) {
    WhenShown([](QWidget*) { return true; }, std::move(answer));
}

void CloseWhenShown(QWidget* expected) {
    WhenModalShown([expected](QWidget* w) {
        EXPECT_EQ(w, expected) << "another window than the expected one: " << w->windowTitle().toStdString();
        w->close();
    });
}

ModalDriver::ModalDriver(std::deque<std::function<bool()>> steps) : steps_(std::move(steps)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        if (!steps_.empty() && steps_.front()()) steps_.pop_front();
    });
    timer_.start(20);
}
