#pragma once
// The command table of a program's main window, as both programs keep it:
// its rows in menu order, each with an id and a handler that a module plugs
// by that id. A program derives its table with its own row type (a struct
// with `Id` and `Handler`) and declares one CommandId per row, so that a
// misspelt id does not compile.
#include "core/Errors.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace core {

struct CommandId {
    const char* Name;
};

template <class Command> class CommandRegistry {
  public:
    using Handler = decltype(Command::Handler);

    virtual ~CommandRegistry() = default;

    const std::vector<Command>& Commands() const { return commands_; }
    const Command* Find(const std::string& id) const {
        auto it =
            std::find_if(commands_.begin(), commands_.end(), [&](const Command& c) { return c.Id == id; });
        return it == commands_.end() ? nullptr : &*it;
    }
    // By the typed id only, so that a misspelt id does not compile. Raises
    // RangeError for an id no row has.
    void Plug(CommandId id, Handler handler) { PlugRow(std::string(id.Name), std::move(handler)); }
    // Plugs every row that names a help topic (a row type with HelpTopic)
    // with make(topic), the handler that shows it.
    template <class Make> void PlugHelpTopics(const Make& make) {
        for (const Command& c : commands_)
            if (!c.HelpTopic.empty()) PlugRow(c.Id, make(c.HelpTopic));
    }
    bool Plugged(const std::string& id) const {
        const Command* c = Find(id);
        return c && c->Handler;
    }
    bool Plugged(CommandId id) const { return Plugged(std::string(id.Name)); }

  protected:
    // By a row's own id: for a table that plugs rows it walks itself.
    void PlugRow(const std::string& id, Handler handler) {
        auto it =
            std::find_if(commands_.begin(), commands_.end(), [&](const Command& c) { return c.Id == id; });
        if (it == commands_.end()) throw RangeError("Unknown command " + id);
        if (Pluggable(*it)) it->Handler = std::move(handler);
    }
    // A table may keep some rows unplugged whatever a module plugs.
    virtual bool Pluggable(const Command&) const { return true; }
    std::vector<Command> commands_;
};

} // namespace core
