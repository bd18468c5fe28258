#pragma once
// Answering modal windows in offscreen GUI tests.
#include <QWidget>

#include <functional>

// Runs `answer` on the modal window that opens next (polled every 20 ms).
void WhenModalShown(std::function<void(QWidget*)> answer);
