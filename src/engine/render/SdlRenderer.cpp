#include "engine/render/SdlRenderer.h"

#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "engine/Log.h"

namespace engine {

namespace {
SDL_Color toSdl(const Color& c) {
    auto ch = [](float v) { return static_cast<Uint8>(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f); };
    return {ch(c.r), ch(c.g), ch(c.b), ch(c.a)};
}

bool ensureTtf() {
    if (TTF_WasInit()) return true;
    if (TTF_Init() != 0) {
        logLine(std::string("text: cannot start the font library: ") + TTF_GetError());
        return false;
    }
    return true;
}
}  // namespace

std::string SdlRenderer::fontPath() {
    if (const char* env = std::getenv("ZORBLY_FONT")) return env;
    std::error_code ec;
    if (std::filesystem::exists(ZORBLY_FONT_PATH, ec)) return ZORBLY_FONT_PATH;
    return ZORBLY_FONT_SYSTEM_PATH;
}

SdlRenderer::SdlRenderer(SDL_Renderer* r) : r_(r) {
    ensureTtf();
    SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
}

SdlRenderer::~SdlRenderer() {
    for (auto& [k, t] : texts_)
        if (t.tex) SDL_DestroyTexture(t.tex);
    for (auto& [px, f] : fonts_)
        if (f) TTF_CloseFont(f);
}

TTF_Font* SdlRenderer::font(int px) {
    auto it = fonts_.find(px);
    if (it != fonts_.end()) return it->second;
    TTF_Font* f = TTF_OpenFont(fontPath().c_str(), px);
    if (!f) logLine("text: cannot open the font " + fontPath() + ": " + TTF_GetError());
    fonts_[px] = f;
    return f;
}

SdlRenderer::TextTexture* SdlRenderer::text(const std::string& s, int px) {
    std::string key = std::to_string(px) + '\x1f' + s;
    auto it = texts_.find(key);
    if (it != texts_.end()) {
        it->second.lastUsed = frame_;
        return &it->second;
    }
    TTF_Font* f = font(px);
    if (!f) return nullptr;
    SDL_Surface* surf = TTF_RenderUTF8_Blended(f, s.c_str(), SDL_Color{255, 255, 255, 255});
    if (!surf) return nullptr;
    TextTexture t;
    t.tex = SDL_CreateTextureFromSurface(r_, surf);
    t.w = surf->w;
    t.h = surf->h;
    t.lastUsed = frame_;
    SDL_FreeSurface(surf);
    if (t.tex) SDL_SetTextureBlendMode(t.tex, SDL_BLENDMODE_BLEND);
    return &texts_.emplace(key, t).first->second;
}

float SdlRenderer::measure(const std::string& s, float fontPx) {
    int px = std::max(4, static_cast<int>(std::lround(fontPx)));
    TTF_Font* f = font(px);
    int w = 0, h = 0;
    if (f) TTF_SizeUTF8(f, s.c_str(), &w, &h);
    return static_cast<float>(w);
}

void SdlRenderer::trimCache() {
    if (texts_.size() < 600) return;
    for (auto it = texts_.begin(); it != texts_.end();) {
        if (frame_ - it->second.lastUsed > 120) {
            if (it->second.tex) SDL_DestroyTexture(it->second.tex);
            it = texts_.erase(it);
        } else {
            ++it;
        }
    }
}

void SdlRenderer::drawMesh(const DrawCommand& c, const Affine& toWindow) {
    const Mesh& m = *c.mesh;
    Affine t = toWindow * c.transform;
    verts_.resize(m.positions.size());
    for (size_t i = 0; i < m.positions.size(); ++i) {
        Vec2 p = t.apply(m.positions[i]);
        Color col = (i < m.colors.size() ? m.colors[i] : Color::white()) * c.tint;
        verts_[i].position = {p.x, p.y};
        verts_[i].color = toSdl(col);
        verts_[i].tex_coord = {0, 0};
    }
    SDL_RenderGeometry(r_, nullptr, verts_.data(), static_cast<int>(verts_.size()),
                       m.indices.data(), static_cast<int>(m.indices.size()));
}

void SdlRenderer::drawText(const DrawCommand& c, const Affine& toWindow, const Viewport& vp) {
    Affine t = toWindow * c.transform;
    // Rasterise at the size the text has on screen, so it stays crisp at every window size.
    float screenScale = std::sqrt(std::fabs(t.a * t.d - t.b * t.c));
    float onScreen = c.fontPx * screenScale;
    if (onScreen < 2) return;
    int px = std::clamp(static_cast<int>(std::lround(onScreen)), 4, 400);
    (void)vp;
    // Multi-line texts are drawn line by line, centred vertically as a block.
    std::vector<std::string> lines;
    size_t start = 0;
    while (true) {
        size_t nl = c.text.find('\n', start);
        lines.push_back(c.text.substr(start, nl == std::string::npos ? nl : nl - start));
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    float k = c.fontPx / px;  // canvas units per rasterised pixel
    TTF_Font* f = font(px);
    float lineH = (f ? TTF_FontLineSkip(f) : px) * k;
    float totalH = lineH * lines.size();
    for (size_t li = 0; li < lines.size(); ++li) {
        if (lines[li].empty()) continue;
        TextTexture* tt = text(lines[li], px);
        if (!tt || !tt->tex) continue;
        float w = tt->w * k, h = tt->h * k;
        float x0 = c.align == TextAlign::Left ? 0 : c.align == TextAlign::Right ? -w : -w / 2;
        // Glyph boxes sit a little high in most fonts; nudge so digits look centred.
        float yTop = totalH / 2 - li * lineH - h * 0.04f + h * 0.06f;
        Vec2 q[4] = {{x0, yTop}, {x0 + w, yTop}, {x0 + w, yTop - h}, {x0, yTop - h}};
        SDL_Color col = toSdl(c.tint);
        SDL_Vertex v[4];
        const SDL_FPoint uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int i = 0; i < 4; ++i) {
            Vec2 p = t.apply(q[i]);
            v[i].position = {p.x, p.y};
            v[i].color = col;
            v[i].tex_coord = uv[i];
        }
        const int idx[6] = {0, 1, 2, 0, 2, 3};
        SDL_RenderGeometry(r_, tt->tex, v, 4, idx, 6);
    }
}

void SdlRenderer::draw(const DrawList& list, const Viewport& vp) {
    ++frame_;
    SDL_SetRenderDrawColor(r_, 8, 8, 12, 255);  // letterbox bars
    SDL_RenderClear(r_);
    SDL_Rect view{static_cast<int>(vp.offsetX), static_cast<int>(vp.offsetY),
                  static_cast<int>(std::lround(Camera::kRefWidth * vp.scale)),
                  static_cast<int>(std::lround(Camera::kRefHeight * vp.scale))};
    SDL_Color bg = toSdl(list.clearColor);
    SDL_SetRenderDrawColor(r_, bg.r, bg.g, bg.b, 255);
    SDL_RenderFillRect(r_, &view);
    SDL_RenderSetClipRect(r_, &view);
    clips_.clear();
    clips_.push_back(view);
    Affine toWindow = vp.canvasToWindowMatrix();
    for (const DrawCommand& c : list.commands) {
        switch (c.kind) {
            case DrawCommand::MeshKind:
                if (c.mesh) drawMesh(c, toWindow);
                break;
            case DrawCommand::TextKind:
                drawText(c, toWindow, vp);
                break;
            case DrawCommand::ClipPush: {
                Vec2 a = toWindow.apply({c.clip.x, c.clip.y + c.clip.h});
                Vec2 b = toWindow.apply({c.clip.x + c.clip.w, c.clip.y});
                SDL_Rect r{static_cast<int>(a.x), static_cast<int>(a.y),
                           static_cast<int>(b.x - a.x), static_cast<int>(b.y - a.y)};
                SDL_Rect inter;
                if (!SDL_IntersectRect(&r, &clips_.back(), &inter)) inter = {0, 0, 0, 0};
                clips_.push_back(inter);
                SDL_RenderSetClipRect(r_, &inter);
                break;
            }
            case DrawCommand::ClipPop:
                if (clips_.size() > 1) clips_.pop_back();
                SDL_RenderSetClipRect(r_, &clips_.back());
                break;
        }
    }
    SDL_RenderSetClipRect(r_, nullptr);
    trimCache();
}

bool writeFramePng(const DrawList& list, int w, int h, const std::string& path) {
    SDL_Surface* surf = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surf) {
        logLine(std::string("screenshot: no surface: ") + SDL_GetError());
        return false;
    }
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(surf);
    bool ok = false;
    if (r) {
        {
            SdlRenderer renderer(r);
            renderer.draw(list, Viewport::fit(w, h));
            SDL_RenderPresent(r);
        }
        SDL_DestroyRenderer(r);
        std::error_code ec;
        auto parent = std::filesystem::path(path).parent_path();
        if (!parent.empty()) std::filesystem::create_directories(parent, ec);
        ok = IMG_SavePNG(surf, path.c_str()) == 0;
        if (!ok) logLine("screenshot: cannot write " + path + ": " + IMG_GetError());
    } else {
        logLine(std::string("screenshot: no software renderer: ") + SDL_GetError());
    }
    SDL_FreeSurface(surf);
    return ok;
}

}  // namespace engine
