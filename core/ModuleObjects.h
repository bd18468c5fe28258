#pragma once
// The objects a program's modules create in their Register (their windows,
// mostly), one of each type, owned by the application and found by type.
// The application names none of them, so a change to a module's header
// rebuilds only what includes it. Destroyed in the reverse order of creation.
// Both programs keep their modules' objects here.
#include <cassert>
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
        assert(p && !Find<T>());
        index_[std::type_index(typeid(T))] = p;
        owned_.push_back(Holder{p, [](void* q) { delete static_cast<T*>(q); }, {std::type_index(typeid(T))}});
        return *p;
    }
    // Lets obj, added before, be found as its interface I too.
    template <class I, class T> void Expose(T& obj) {
        assert(!Find<I>());
        for (Holder& h : owned_)
            if (h.object == static_cast<void*>(&obj)) h.keys.push_back(std::type_index(typeid(I)));
        index_[std::type_index(typeid(I))] = static_cast<I*>(&obj);
    }
    // nullptr when the module that makes it was not registered.
    template <class T> T* Find() const {
        const auto it = index_.find(std::type_index(typeid(T)));
        return it == index_.end() ? nullptr : static_cast<T*>(it->second);
    }
    template <class T> T& Get() const {
        T* p = Find<T>();
        assert(p);
        return *p;
    }
    void Clear() {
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
    struct Holder {
        void* object;
        void (*destroy)(void*);
        std::vector<std::type_index> keys;
    };
    std::vector<Holder> owned_;
    std::unordered_map<std::type_index, void*> index_;
};

} // namespace core
