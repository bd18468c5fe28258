#pragma once
// One kind of news a program's main window gives its modules. A module
// subscribes in its Register and keeps its window in step; the publisher
// knows no subscriber. Handlers run on the GUI thread, in subscription
// order. Both programs list their events on this.
#include <functional>
#include <utility>
#include <vector>

namespace core {

template <class Payload> class ProgramEvent {
  public:
    using Handler = std::function<void(const Payload&)>;
    void Subscribe(Handler h) { handlers_.push_back(std::move(h)); }
    void Publish(const Payload& p) const {
        // A handler may subscribe another one; iterate by index over the
        // handlers present when publishing started.
        const size_t n = handlers_.size();
        for (size_t i = 0; i < n; ++i)
            handlers_[i](p);
    }

  private:
    std::vector<Handler> handlers_;
};

} // namespace core
