#include "engine/Tween.h"

#include <algorithm>

#include "engine/Time.h"

namespace engine {

namespace {
// A frame time of 1/60 s is not exact in float: a delay or loop ends when it is this close to
// its mark, so half a second takes 30 frames and not 31.
constexpr double kEndSlack = 1e-6;
}  // namespace

Tween& TweenManager::add(const void* target, float duration) {
    auto t = std::make_unique<Tween>();
    t->target_ = target;
    t->duration_ = std::max(0.f, duration);
    t->ease_ = kDefaultEase;
    t->serial_ = ++serial_;
    t->bornAt_ = time_.time - backdate_;
    t->bornAtUnscaled_ =
        time_.unscaledTime - (time_.timeScale > 0 ? backdate_ / time_.timeScale : 0.0);
    ++alive_[target];
    ++aliveTotal_;
    Tween& ref = *t;
    // Tweens made during a tick start on the next one, so a completion that chains a tween
    // does not run it twice in one frame.
    (ticking_ ? pending_ : tweens_).push_back(std::move(t));
    return ref;
}

void TweenManager::markDead(Tween& t) {
    if (t.dead_) return;
    t.dead_ = true;
    --aliveTotal_;
    auto it = alive_.find(t.target_);
    if (it != alive_.end() && --it->second <= 0) alive_.erase(it);
}

void TweenManager::finish(Tween& t) {
    markDead(t);
    if (t.onComplete_) {
        auto f = std::move(t.onComplete_);
        t.onComplete_ = nullptr;
        f();
    }
}

void TweenManager::tick() {
    ticking_ = true;
    for (size_t i = 0; i < tweens_.size(); ++i) {
        Tween& t = *tweens_[i];
        if (t.dead_) continue;
        double dt = t.unscaled_ ? time_.unscaledDeltaTime : time_.deltaTime;
        if (!t.ticked_) {
            // A tween made by a wait that ended with the frame starts there, not at the frame's
            // start: a frame without frames between can be long.
            t.ticked_ = true;
            const double since =
                t.unscaled_ ? time_.unscaledTime - t.bornAtUnscaled_ : time_.time - t.bornAt_;
            dt = std::clamp(since, 0.0, dt);
        }
        if (!t.started_) {
            if (t.delay_ > 0) {
                t.delay_ -= dt;
                if (t.delay_ > kEndSlack) continue;
                dt = std::max(0.0, -t.delay_);  // carry the rest of the frame into the tween
                t.delay_ = 0;
            }
            t.started_ = true;
            if (t.onBegin) t.onBegin();
            if (t.dead_) continue;
        }
        t.elapsed_ += dt;
        bool loopEnded = t.duration_ <= 0 || t.elapsed_ >= t.duration_ - kEndSlack;
        float p = loopEnded ? 1.f : static_cast<float>(t.elapsed_ / t.duration_);
        bool backward = t.loopType_ == LoopType::Yoyo && (t.loopsDone_ % 2 == 1);
        float e = evaluate(t.ease_, backward ? 1 - p : p);
        if (t.apply) t.apply(e);
        if (t.dead_ || !loopEnded) continue;
        ++t.loopsDone_;
        if (t.loops_ < 0 || t.loopsDone_ < t.loops_) {
            t.elapsed_ = t.duration_ > 0 ? std::max(0.0, t.elapsed_ - t.duration_) : 0;
            if (t.loopType_ == LoopType::Incremental && t.onBegin) t.onBegin();
            continue;
        }
        finish(t);
    }
    ticking_ = false;
    std::erase_if(tweens_, [](const std::unique_ptr<Tween>& t) { return t->dead_; });
    for (auto& p : pending_) tweens_.push_back(std::move(p));
    pending_.clear();
}

int TweenManager::kill(const void* target, bool complete) {
    if (!alive_.count(target)) return 0;
    int n = 0;
    auto killIn = [&](std::vector<std::unique_ptr<Tween>>& list) {
        for (size_t i = 0; i < list.size(); ++i) {
            Tween& t = *list[i];
            if (t.dead_ || t.target_ != target) continue;
            ++n;
            if (complete) {
                if (!t.started_ && t.onBegin) t.onBegin();
                t.started_ = true;
                bool backward = t.loopType_ == LoopType::Yoyo && t.loops_ > 0 && t.loops_ % 2 == 0;
                if (t.apply) t.apply(backward ? 0.f : 1.f);
                finish(t);
            } else {
                markDead(t);
            }
        }
    };
    killIn(tweens_);
    killIn(pending_);
    if (!ticking_) std::erase_if(tweens_, [](const std::unique_ptr<Tween>& t) { return t->dead_; });
    std::erase_if(pending_, [](const std::unique_ptr<Tween>& t) { return t->dead_; });
    return n;
}

void TweenManager::killAll() {
    for (auto& t : tweens_) t->dead_ = true;
    pending_.clear();
    alive_.clear();
    aliveTotal_ = 0;
    if (!ticking_) tweens_.clear();
}

double TweenManager::nextDue(float timeScale) const {
    double best = -1;
    auto scan = [&](const std::vector<std::unique_ptr<Tween>>& list) {
        for (auto& t : list) {
            if (t->dead_ || t->loops_ < 0) continue;
            if (!t->unscaled_ && timeScale <= 0) continue;
            double left = std::max(0.0, t->delay_) + (t->duration_ - t->elapsed_) +
                          t->duration_ * std::max(0, t->loops_ - t->loopsDone_ - 1);
            left = std::max(0.0, left);
            if (!t->unscaled_) left /= timeScale;
            if (best < 0 || left < best) best = left;
        }
    };
    scan(tweens_);
    scan(pending_);
    return best;
}

int TweenManager::count() const {
    return aliveTotal_;
}

int TweenManager::countOf(const void* target) const {
    auto it = alive_.find(target);
    return it == alive_.end() ? 0 : it->second;
}

}  // namespace engine
