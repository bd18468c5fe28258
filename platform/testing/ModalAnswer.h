#pragma once
// Answering modal windows in offscreen GUI tests.
#include <QTimer>
#include <QWidget>

#include <deque>
#include <functional>

// Runs `answer` on the modal window that opens next (polled every 20 ms).
void WhenModalShown(std::function<void(QWidget*)> answer);
// Runs `answer` on the next visible modal window that `match` accepts.
void WhenShown(std::function<bool(QWidget*)> match, std::function<void(QWidget*)> answer);
// A match for WhenShown: the window is of class T.
template <class T> bool Is(QWidget* w) {
    return qobject_cast<T*>(w) != nullptr;
}
// Closes `expected` once it is the modal window; a test failure (and the
// window closed all the same, so the test does not hang) when another
// modal window comes first.
void CloseWhenShown(QWidget* expected);

// Works through the modal windows as they come up: the first step is tried
// every 20 ms until it reports that it acted, then the next.
class ModalDriver {
  public:
    explicit ModalDriver(std::deque<std::function<bool()>> steps);
    bool Done() const { return steps_.empty(); }

  private:
    std::deque<std::function<bool()>> steps_;
    QTimer timer_;
};
