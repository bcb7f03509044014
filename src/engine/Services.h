#pragma once
// Per-world registry of class-level state. Everything the game would otherwise keep in
// statics lives here, so each game world (a test, a simulator job) starts fresh and several
// worlds can run side by side on different threads.
#include <memory>
#include <vector>

namespace engine {

class Services {
  public:
    Services() = default;
    ~Services() { clear(); }
    Services(const Services&) = delete;
    Services& operator=(const Services&) = delete;

    /// The registry of the world being run on this thread. Outside any world (a worker
    /// thread, a tool that forgot its scope) this aborts: silently answering from an empty
    /// registry would open stores and state nobody meant to share.
    static Services& current();
    /// The current registry, or null outside any world (for teardown paths only).
    static Services* tryCurrent();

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
        const size_t s = slot<T>();
        if (s >= items_.size()) items_.resize(s + 1);
        if (!items_[s]) items_[s] = std::make_shared<T>();
        return *static_cast<T*>(items_[s].get());
    }

    /// The shared instance of T, or nullptr when none was set or made.
    template <class T>
    T* find() const {
        const size_t s = slot<T>();
        return s < items_.size() ? static_cast<T*>(items_[s].get()) : nullptr;
    }

    /// Replace the shared instance of T (for example an interface with a concrete store).
    template <class T>
    void set(std::shared_ptr<T> value) {
        const size_t s = slot<T>();
        if (s >= items_.size()) items_.resize(s + 1);
        items_[s] = std::shared_ptr<void>(std::move(value));
    }

    template <class T>
    void reset() {
        const size_t s = slot<T>();
        if (s < items_.size()) items_[s].reset();
    }

    /// Drop every shared instance, newest kind first (later kinds may use earlier ones).
    void clear() {
        while (!items_.empty()) {
            auto last = std::move(items_.back());
            items_.pop_back();
            last.reset();
        }
    }

  private:
    // Each kind gets a small number once per process, so a lookup is an index, not a hash.
    static size_t nextSlot();
    template <class T>
    static size_t slot() {
        static const size_t s = nextSlot();
        return s;
    }
    std::vector<std::shared_ptr<void>> items_;
};

}  // namespace engine
