#pragma once
// The objects a program's modules create in their Register (their windows,
// mostly), one of each type, owned by the application and found by type.
// The application names none of them, so a change to a module's header
// rebuilds only what includes it. Destroyed in the reverse order of creation.
// Both programs keep their modules' objects here.
//
// A module's window may be added as made on first use (AddOnFirstUse): its
// maker runs the first time the window or one of its interfaces is found,
// so a window the user never opens costs nothing at start. Event handlers
// reach such a window through IfMade, which does not make it: a window not
// made yet has nothing to update and reads the current state when made.
#include <cassert>
#include <functional>
#include <memory>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

namespace core {

class ModuleObjects {
  public:
    ModuleObjects() = default;
    ModuleObjects(const ModuleObjects&) = delete;
    ModuleObjects& operator=(const ModuleObjects&) = delete;
    ~ModuleObjects() { Clear(); }

    // Takes over obj; one object per type.
    template <class T> T& Add(std::unique_ptr<T> obj) {
        T* p = obj.release();
        assert(p && !IfMade<T>());
        index_[std::type_index(typeid(T))] = p;
        owned_.push_back(Holder{p, [](void* q) { delete static_cast<T*>(q); }, {std::type_index(typeid(T))}});
        return *p;
    }
    // Lets obj, added before, be found as its interface I too.
    template <class I, class T> void Expose(T& obj) {
        assert(!IfMade<I>());
        for (Holder& h : owned_)
            if (h.object == static_cast<void*>(&obj)) h.keys.push_back(std::type_index(typeid(I)));
        index_[std::type_index(typeid(I))] = static_cast<I*>(&obj);
    }
    // Registers how to make a T, found also as each of Interfaces; made by
    // the first Find or Get of any of them. The maker may find other
    // objects (made then, if they are made on first use too).
    template <class T, class... Interfaces> void AddOnFirstUse(std::function<std::unique_ptr<T>()> make) {
        assert(make && !Has<T>());
        auto maker = std::make_shared<std::function<void()>>();
        *maker = [this, make = std::move(make)] {
            T& obj = Add(make());
            (Expose<Interfaces>(obj), ...);
        };
        makers_[std::type_index(typeid(T))] = maker;
        (makers_.emplace(std::type_index(typeid(Interfaces)), maker), ...);
        onFirstUse_.push_back(std::type_index(typeid(T)));
    }
    // Makes every object not made yet, in the order they were added (tests
    // and measurements of a program with all its windows).
    void MakeAll() {
        const std::vector<std::type_index> all = onFirstUse_;
        for (const std::type_index& k : all)
            MakeNow(k);
    }
    // The object, made now if it is made on first use; nullptr when the
    // module that makes it was not registered.
    template <class T> T* Find() const {
        if (T* p = IfMade<T>()) return p;
        MakeNow(std::type_index(typeid(T)));
        return IfMade<T>();
    }
    // The object if it exists; never makes one.
    template <class T> T* IfMade() const {
        const auto it = index_.find(std::type_index(typeid(T)));
        return it == index_.end() ? nullptr : static_cast<T*>(it->second);
    }
    // Whether a T exists or is registered to be made on first use.
    template <class T> bool Has() const {
        return IfMade<T>() || makers_.count(std::type_index(typeid(T))) > 0;
    }
    template <class T> T& Get() const {
        T* p = Find<T>();
        assert(p);
        return *p;
    }
    void Clear() {
        makers_.clear();
        onFirstUse_.clear();
        while (!owned_.empty()) {
            // Objects made later may still look up earlier ones as they go.
            Holder h = std::move(owned_.back());
            owned_.pop_back();
            for (const std::type_index& k : h.keys)
                index_.erase(k);
            h.destroy(h.object);
        }
    }

  private:
    void MakeNow(std::type_index key) const {
        const auto m = makers_.find(key);
        if (m == makers_.end()) return;
        // Taken out first: the maker may look itself up while it runs.
        const std::shared_ptr<std::function<void()>> make = m->second;
        for (auto it = makers_.begin(); it != makers_.end();)
            it = it->second == make ? makers_.erase(it) : std::next(it);
        (*make)();
    }

    struct Holder {
        void* object;
        void (*destroy)(void*);
        std::vector<std::type_index> keys;
    };
    std::vector<Holder> owned_;
    std::unordered_map<std::type_index, void*> index_;
    // Makers of objects not made yet, under their type and interfaces; the
    // lookups above are const to their callers, making on first use is not
    // a change they see.
    mutable std::unordered_map<std::type_index, std::shared_ptr<std::function<void()>>> makers_;
    std::vector<std::type_index> onFirstUse_; // in the order added
};

} // namespace core
