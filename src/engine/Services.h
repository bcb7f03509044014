#pragma once
// Per-world registry of class-level state. Everything the game would otherwise keep in
// statics lives here, so each game world (a test, a simulator job) starts fresh and several
// worlds can run side by side on different threads.
#include <memory>
#include <typeindex>
#include <unordered_map>

namespace engine {

class Services {
public:
    /// The registry of the world being run on this thread. Outside any world a process-wide
    /// fallback registry answers, so tools and small tests work without a world.
    static Services& current();

    /// Make `s` the current registry of this thread until the scope ends.
    class Scope {
    public:
        explicit Scope(Services& s);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        Services* previous_;
    };

    /// The shared instance of T, default-constructed on first use.
    template <class T>
    T& get() {
        auto it = items_.find(typeid(T));
        if (it == items_.end()) {
            auto p = std::make_shared<T>();
            T& ref = *p;
            items_.emplace(typeid(T), std::shared_ptr<void>(std::move(p)));
            return ref;
        }
        return *static_cast<T*>(it->second.get());
    }

    /// The shared instance of T, or nullptr when none was set or made.
    template <class T>
    T* find() const {
        auto it = items_.find(typeid(T));
        return it == items_.end() ? nullptr : static_cast<T*>(it->second.get());
    }

    /// Replace the shared instance of T (for example an interface with a concrete store).
    template <class T>
    void set(std::shared_ptr<T> value) {
        items_[typeid(T)] = std::shared_ptr<void>(std::move(value));
    }

    template <class T>
    void reset() {
        items_.erase(typeid(T));
    }

    void clear() { items_.clear(); }

private:
    std::unordered_map<std::type_index, std::shared_ptr<void>> items_;
};

}  // namespace engine
