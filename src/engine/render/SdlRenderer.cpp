#include "engine/render/SdlRenderer.h"

#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "engine/Log.h"
#include "engine/ShippedFiles.h"
#include "engine/render/ImageFile.h"
#include "engine/render/RichText.h"

namespace engine {

namespace {
SDL_Color toSdl(const Color& c) {
    // Clamped first because a tint can push a channel outside 0..1, which a Uint8 cannot hold. The
    // added half rounds: 0.5 becomes 128.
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
    // The environment variable wins and is not checked for existence, so a wrong path shows up as
    // a failed open in font(). After it comes the shipped copy, then the system path.
    if (const char* env = std::getenv("ZORBLY_FONT")) return env;
    std::error_code ec;
    const auto copy = shippedFile("assets/font-bold", ZORBLY_FONT_PATH);
    if (std::filesystem::exists(copy, ec)) return copy.string();
    return ZORBLY_FONT_SYSTEM_PATH;
}

std::string SdlRenderer::iconFontPath() {
    if (const char* env = std::getenv("ZORBLY_ICON_FONT")) return env;
    std::error_code ec;
    const auto copy = shippedFile("assets/font-icons", ZORBLY_ICON_FONT_PATH);
    if (std::filesystem::exists(copy, ec)) return copy.string();
    return ZORBLY_ICON_FONT_SYSTEM_PATH;
}

SdlRenderer::SdlRenderer(SDL_Renderer* r) : r_(r) {
    // A failure is only logged. Fonts then fail to open and text is left out, while meshes and
    // pictures still draw.
    ensureTtf();
    SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
}

SdlRenderer::~SdlRenderer() {
    // Null textures and fonts can be in these caches, as failures are stored too. Pictures are
    // cached only once their texture exists, so they need no test.
    for (auto& [k, t] : texts_)
        if (t.tex) SDL_DestroyTexture(t.tex);
    for (auto& [k, p] : pictures_) SDL_DestroyTexture(p.tex);
    for (auto& [px, f] : fonts_)
        if (f) TTF_CloseFont(f);
}

TTF_Font* SdlRenderer::font(int px, bool icon) {
    auto it = fonts_.find({px, icon});
    if (it != fonts_.end()) return it->second;
    const std::string path = icon ? iconFontPath() : fontPath();
    TTF_Font* f = TTF_OpenFont(path.c_str(), px);
    if (!f) logLine("text: cannot open the font " + path + ": " + TTF_GetError());
    // A null is stored as well, so a font that cannot be opened is tried and logged once per size,
    // not on each frame.
    fonts_[{px, icon}] = f;
    return f;
}

SdlRenderer::TextTexture* SdlRenderer::text(const std::string& s, int px, bool icon) {
    // The separator tells icon text from plain text and ends the number, so size 1 with "23" and
    // size 12 with "3" get different keys.
    std::string key = std::to_string(px) + (icon ? '\x1e' : '\x1f') + s;
    auto it = texts_.find(key);
    if (it != texts_.end()) {
        it->second.lastUsed = frame_;
        return &it->second;
    }
    TTF_Font* f = font(px, icon);
    if (!f) return nullptr;
    // Rasterised in white, so one texture serves all colours: the vertex colour multiplies it when
    // drawn.
    SDL_Surface* surf = TTF_RenderUTF8_Blended(f, s.c_str(), SDL_Color{255, 255, 255, 255});
    if (!surf) return nullptr;
    TextTexture t;
    t.tex = SDL_CreateTextureFromSurface(r_, surf);
    t.w = surf->w;
    t.h = surf->h;
    t.lastUsed = frame_;
    SDL_FreeSurface(surf);
    if (t.tex) SDL_SetTextureBlendMode(t.tex, SDL_BLENDMODE_BLEND);
    // drawText holds several of these pointers while it adds more texts, so entries must stay in
    // place. That is why eviction waits for trimCache at the end of the frame.
    return &texts_.emplace(key, t).first->second;
}

float SdlRenderer::measure(const std::string& s, float fontPx) {
    // Measures `s` as it stands, markup included, at the nominal size rather than the on-screen
    // one. Sizes below 4 are measured at 4, and the width is 0 without a font.
    int px = std::max(4, static_cast<int>(std::lround(fontPx)));
    TTF_Font* f = font(px);
    int w = 0, h = 0;
    if (f) TTF_SizeUTF8(f, s.c_str(), &w, &h);
    return static_cast<float>(w);
}

void SdlRenderer::trimCache() {
    // An outline is dropped only when its mesh is gone, since a live one would have to be computed
    // again on its next draw.
    if (outlines_.size() > 2000)
        for (auto it = outlines_.begin(); it != outlines_.end();)
            it = it->second.mesh.expired() ? outlines_.erase(it) : std::next(it);
    if (texts_.size() < 600) return;
    for (auto it = texts_.begin(); it != texts_.end();) {
        // Only texts unused for more than 120 frames go, about two seconds at 60 frames a second.
        // The cache can therefore stay above 600 when all of it is in recent use.
        if (frame_ - it->second.lastUsed > 120) {
            if (it->second.tex) SDL_DestroyTexture(it->second.tex);
            it = texts_.erase(it);
        } else {
            ++it;
        }
    }
}

// Finds the outer edges of a mesh, those used by exactly one triangle, and caches them as triples:
// the edge's two vertices and the third corner of its triangle. The result is not refreshed for
// the same live mesh, so its indices must not change after the first draw.
const SdlRenderer::Outline& SdlRenderer::outlineOf(const std::shared_ptr<const Mesh>& mesh) {
    auto it = outlines_.find(mesh.get());
    // A new mesh can get the address of a freed one. The weak pointer tells them apart, and a
    // stale entry is replaced at the end.
    if (it != outlines_.end() && it->second.mesh.lock() == mesh) return it->second;
    Outline o;
    o.mesh = mesh;
    struct Use {
        int count = 0, opposite = 0;
    };
    std::unordered_map<uint64_t, Use> uses;
    const auto& idx = mesh->indices;
    // The smaller index goes in the upper half, so 3-7 and 7-3 give the same key whichever way a
    // triangle runs.
    auto key = [](int a, int b) {
        return (static_cast<uint64_t>(std::min(a, b)) << 32) |
               static_cast<uint32_t>(std::max(a, b));
    };
    for (size_t t = 0; t + 2 < idx.size(); t += 3)
        for (int e = 0; e < 3; ++e) {
            Use& u = uses[key(idx[t + e], idx[t + (e + 1) % 3])];
            ++u.count;
            u.opposite = idx[t + (e + 2) % 3];
        }
    for (size_t t = 0; t + 2 < idx.size(); t += 3)
        for (int e = 0; e < 3; ++e) {
            const int a = idx[t + e], b = idx[t + (e + 1) % 3];
            // In a quad 0-1-2, 0-2-3 the diagonal 0-2 is counted twice and left out, while the
            // four sides remain. Vertices are compared by index, so two pieces that merely touch
            // keep their own edges. Edges from a vertex to itself are skipped.
            if (a != b && uses[key(a, b)].count == 1)
                o.edges.insert(o.edges.end(), {a, b, idx[t + (e + 2) % 3]});
        }
    return outlines_[mesh.get()] = std::move(o);
}

void SdlRenderer::drawMesh(const DrawCommand& c, const Affine& toWindow, const SDL_Rect& clip) {
    const Mesh& m = *c.mesh;
    Affine t = toWindow * c.transform;
    const size_t n = m.positions.size();
    verts_.resize(n);
    for (size_t i = 0; i < n; ++i) {
        Vec2 p = t.apply(m.positions[i]);
        Color col = (i < m.colors.size() ? m.colors[i] : Color::white()) * c.tint;
        verts_[i].position = {p.x, p.y};
        verts_[i].color = toSdl(col);
        verts_[i].tex_coord = {0, 0};
    }
    indices_.assign(m.indices.begin(), m.indices.end());
    // Anti-aliasing that works on every renderer: each outer edge gets a ring one window
    // pixel wide that fades from the edge's colour to nothing.
    const Outline& outline = outlineOf(c.mesh);
    if (!outline.edges.empty()) {
        constexpr float kFeather = 1.f;
        normals_.assign(n, Vec2{});
        auto pos = [this](int i) { return Vec2{verts_[i].position.x, verts_[i].position.y}; };
        const auto& e = outline.edges;
        edgeNormals_.assign(e.size() / 3, Vec2{});
        auto& edgeNormals = edgeNormals_;
        for (size_t k = 0; k < e.size(); k += 3) {
            Vec2 a = pos(e[k]), b = pos(e[k + 1]), o = pos(e[k + 2]);
            Vec2 d = b - a;
            float len = d.length();
            if (len < 1e-4f) continue;
            Vec2 nrm{-d.y / len, d.x / len};
            Vec2 mid = (a + b) * 0.5f;
            if ((o.x - mid.x) * nrm.x + (o.y - mid.y) * nrm.y > 0) nrm = nrm * -1.f;
            edgeNormals[k / 3] = nrm;
            normals_[e[k]] += nrm;
            normals_[e[k + 1]] += nrm;
        }
        // One outer copy per boundary corner, pushed out along its corner's mitre.
        outer_.assign(n, -1);
        for (size_t k = 0; k < e.size(); k += 3)
            for (int j = 0; j < 2; ++j) {
                const int v = e[k + j];
                if (outer_[v] >= 0) continue;
                Vec2 s = normals_[v];
                float l2 = s.x * s.x + s.y * s.y;
                if (l2 < 1e-6f) {  // two opposite edges cancel: take this edge's own
                    s = edgeNormals[k / 3];
                    l2 = 1;
                }
                // Two unit normals n1 + n2 give the mitre (n1 + n2) * 2 / |n1 + n2|^2.
                Vec2 off = s * (2.f * kFeather / std::max(l2, 0.5f));
                if (off.length() > 3 * kFeather) off = off * (3 * kFeather / off.length());
                SDL_Vertex w = verts_[v];
                w.position.x += off.x;
                w.position.y += off.y;
                w.color.a = 0;
                outer_[v] = static_cast<int>(verts_.size());
                verts_.push_back(w);
            }
        for (size_t k = 0; k < e.size(); k += 3) {
            const int a = e[k], b = e[k + 1];
            const int oa = outer_[a], ob = outer_[b];
            indices_.insert(indices_.end(), {a, b, ob, a, ob, oa});
        }
    }
    // Untextured meshes in a row go to the driver as one call: a software driver pays for
    // every call far more than for its triangles.
    // Triangles that cannot reach the clip are left out: they draw nothing, and a software
    // renderer would fail on each of them at the cost of an error message.
    const float cx0 = clip.x - 1.f, cy0 = clip.y - 1.f;
    const float cx1 = clip.x + clip.w + 1.f, cy1 = clip.y + clip.h + 1.f;
    const int base = static_cast<int>(batchVerts_.size());
    batchVerts_.insert(batchVerts_.end(), verts_.begin(), verts_.end());
    for (size_t k = 0; k + 2 < indices_.size(); k += 3) {
        const SDL_FPoint& p = verts_[indices_[k]].position;
        const SDL_FPoint& q = verts_[indices_[k + 1]].position;
        const SDL_FPoint& r = verts_[indices_[k + 2]].position;
        const float x0 = std::min({p.x, q.x, r.x}), x1 = std::max({p.x, q.x, r.x});
        const float y0 = std::min({p.y, q.y, r.y}), y1 = std::max({p.y, q.y, r.y});
        if (x1 < cx0 || x0 > cx1 || y1 < cy0 || y0 > cy1 || x0 == x1 || y0 == y1) continue;
        // Opaque triangles are written without blending, which puts the same pixels: a
        // software renderer blends each triangle through a surface of its own.
        const bool opaque = shortcuts && verts_[indices_[k]].color.a == 255 &&
                            verts_[indices_[k + 1]].color.a == 255 &&
                            verts_[indices_[k + 2]].color.a == 255;
        if (batchRuns_.empty() || batchRuns_.back().opaque != opaque)
            batchRuns_.push_back({batchIndices_.size(), opaque});
        batchIndices_.insert(batchIndices_.end(),
                             {base + indices_[k], base + indices_[k + 1], base + indices_[k + 2]});
    }
}

void SdlRenderer::flushMeshes() {
    if (batchIndices_.empty()) {
        batchVerts_.clear();
        batchRuns_.clear();
        return;
    }
    for (size_t i = 0; i < batchRuns_.size(); ++i) {
        const size_t from = batchRuns_[i].first;
        const size_t to =
            i + 1 < batchRuns_.size() ? batchRuns_[i + 1].first : batchIndices_.size();
        SDL_SetRenderDrawBlendMode(r_,
                                   batchRuns_[i].opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        SDL_RenderGeometry(r_, nullptr, batchVerts_.data(), static_cast<int>(batchVerts_.size()),
                           batchIndices_.data() + from, static_cast<int>(to - from));
    }
    SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
    batchVerts_.clear();
    batchIndices_.clear();
    batchRuns_.clear();
}

void SdlRenderer::layoutText(const DrawCommand& c, const Affine& toWindow,
                             std::vector<TextQuad>& out) {
    Affine t = toWindow * c.transform;
    // Rasterise at the size the text has on screen, so it stays crisp at every window size.
    float screenScale = std::sqrt(std::fabs(t.a * t.d - t.b * t.c));
    if (c.fontPx * screenScale < 2) return;
    auto rasterPx = [screenScale](float em) {
        return std::clamp(static_cast<int>(std::lround(em * screenScale)), 4, 400);
    };
    // Multi-line texts are drawn line by line, centred vertically as a block.
    std::vector<std::string> lines;
    size_t start = 0;
    while (true) {
        size_t nl = c.text.find('\n', start);
        lines.push_back(c.text.substr(start, nl == std::string::npos ? nl : nl - start));
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    const int mainPx = rasterPx(c.fontPx);
    const float mainK = c.fontPx / mainPx;  // canvas units per rasterised pixel
    TTF_Font* mainFont = font(mainPx);
    const float lineH = (mainFont ? TTF_FontLineSkip(mainFont) : mainPx) * mainK;
    const float mainH = (mainFont ? TTF_FontHeight(mainFont) : mainPx) * mainK;
    const float mainAscent = (mainFont ? TTF_FontAscent(mainFont) : mainPx * 0.75f) * mainK;
    const float totalH = lineH * lines.size();
    const SDL_Color col = toSdl(c.tint);

    struct Placed {
        TextTexture* tex;
        float w, h, ascent;
        bool icon;
        SDL_Color color;
        float raise;
    };
    std::vector<Placed> placed;
    for (size_t li = 0; li < lines.size(); ++li) {
        if (lines[li].empty()) continue;
        placed.clear();
        float totalW = 0;
        bool onlyIcons = true;
        for (const richtext::Run& run : richtext::parse(lines[li])) {
            float em = run.fontPx > 0 ? run.fontPx : c.fontPx * run.relative;
            if (run.superscript) em *= 0.6f;
            const int px = rasterPx(em);
            const float k = em / px;
            TextTexture* tt = text(run.text, px, run.icon);
            if (!tt || !tt->tex) continue;
            TTF_Font* f = font(px, run.icon);
            SDL_Color runCol = col;
            if (run.hasColor) {
                auto dark = [this](Uint8 v) { return static_cast<Uint8>(v * darken_ + 0.5f); };
                runCol.r = dark(run.r), runCol.g = dark(run.g), runCol.b = dark(run.b);
            }
            placed.push_back({tt, tt->w * k, tt->h * k, (f ? TTF_FontAscent(f) : px) * k, run.icon,
                              runCol, run.superscript ? c.fontPx * 0.38f : 0.f});
            totalW += tt->w * k;
            onlyIcons = onlyIcons && run.icon;
        }
        // Glyph boxes sit a little high in most fonts; nudge so digits look centred.
        const float lineTop = totalH / 2 - li * lineH;
        const float baseline = lineTop + mainH * 0.02f - mainAscent;
        // Icons centre on the digits' middle, or on the line when they stand alone.
        const float iconCentre = onlyIcons ? lineTop - lineH / 2 : baseline + c.fontPx * 0.34f;
        float x = c.align == TextAlign::Left    ? 0
                  : c.align == TextAlign::Right ? -totalW
                                                : -totalW / 2;
        for (const Placed& p : placed) {
            const float yTop = p.icon ? iconCentre + p.h / 2 : baseline + p.ascent + p.raise;
            Vec2 q[4] = {{x, yTop}, {x + p.w, yTop}, {x + p.w, yTop - p.h}, {x, yTop - p.h}};
            TextQuad& quad = out.emplace_back();
            quad.tex = p.tex->tex;
            quad.owner = p.tex;
            const SDL_FPoint uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
            for (int i = 0; i < 4; ++i) {
                Vec2 w = t.apply(q[i]);
                quad.v[i].position = {w.x, w.y};
                quad.v[i].color = p.color;
                quad.v[i].tex_coord = uv[i];
            }
            x += p.w;
        }
    }
}

SdlRenderer::PictureTexture* SdlRenderer::picture(const std::string& path) {
    auto it = pictures_.find(path);
    if (it != pictures_.end()) {
        it->second.lastUsed = frame_;
        return &it->second;
    }
    // A refused path is not read again while it stays in this set, which spares a file access on
    // each frame.
    if (path.empty() || badPictures_.count(path)) return nullptr;
    auto refuse = [this, &path](const std::string& why) -> PictureTexture* {
        // A missing picture is asked for every frame; one line is enough.
        if (badPictures_.size() >= 256) badPictures_.clear();
        badPictures_.insert(path);
        logLine("picture: not drawn, " + why + ": " + path);
        return nullptr;
    };
    // The header is read first: a cached file from an older version, or one put in the data
    // folder by hand, may declare a size that would stall this frame or exhaust memory.
    std::string why;
    SDL_Surface* surf = loadImageFile(path, kMaxPictureSide, kMaxPictureBytes, why);
    if (!surf) return refuse(why);
    SDL_Texture* tex = SDL_CreateTextureFromSurface(r_, surf);
    // The size is copied before the surface is freed.
    PictureTexture p{tex, surf->w, surf->h, frame_};
    SDL_FreeSurface(surf);
    if (!tex) return refuse(std::string("no texture (") + SDL_GetError() + ")");
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(tex, SDL_ScaleModeLinear);
    // Room is made before inserting, by dropping the picture that has gone unused longest, so the
    // cache stays within kMaxPictures.
    if (pictures_.size() >= kMaxPictures) {
        auto oldest = std::min_element(pictures_.begin(), pictures_.end(), [](auto& a, auto& b) {
            return a.second.lastUsed < b.second.lastUsed;
        });
        SDL_DestroyTexture(oldest->second.tex);
        pictures_.erase(oldest);
    }
    return &pictures_.emplace(path, p).first->second;
}

void SdlRenderer::drawPicture(const DrawCommand& c, const Affine& toWindow) {
    const Rect& box = c.pictureBox;
    // An empty box would give a scale of zero and a division by zero in the texture coordinates.
    if (box.w <= 0 || box.h <= 0) return;
    PictureTexture* p = picture(c.picture);
    if (!p) return;
    // Fitted with its aspect kept, centred in the box, corners rounded.
    const float k = std::min(box.w / p->w, box.h / p->h);
    // The smaller ratio makes both sides fit: a 200 x 100 picture in a 50 x 50 box is scaled by
    // 0.25 to 50 x 25.
    const float w = p->w * k, h = p->h * k;
    const Vec2 centre = box.center();
    const std::vector<Vec2> ring = shapes::roundedRectOutline(w, h, c.cornerRadius, 8);
    const Affine t = toWindow * c.transform;
    const SDL_Color col = toSdl(c.tint);
    const size_t n = ring.size();
    verts_.clear();
    indices_.clear();
    auto vertex = [&](Vec2 local, Vec2 window) {
        SDL_Vertex v;
        v.position = {window.x, window.y};
        v.color = col;
        // The upper left corner (-w/2, h/2) maps to (0, 0), with v flipped as y points up. The
        // clamp absorbs rounding just outside the picture.
        v.tex_coord = {std::clamp(local.x / w + 0.5f, 0.f, 1.f),
                       std::clamp(0.5f - local.y / h, 0.f, 1.f)};
        verts_.push_back(v);
    };
    const Vec2 mid = t.apply(centre);
    // The centre is vertex 0 and the ring takes 1 to n; the indices below rely on this order.
    vertex({0, 0}, mid);
    for (const Vec2& q : ring) vertex(q, t.apply(centre + q));
    for (size_t i = 0; i < n; ++i)
        indices_.insert(indices_.end(),
                        {0, 1 + static_cast<int>(i), 1 + static_cast<int>((i + 1) % n)});
    // The same one-pixel fading rim as meshes get, so the rounded corners are smooth.
    for (size_t i = 0; i < n; ++i) {
        auto pos = [this](size_t v) {
            return Vec2{verts_[1 + v].position.x, verts_[1 + v].position.y};
        };
        // Adding n before subtracting 1 keeps the unsigned index from wrapping at i = 0.
        const Vec2 a = pos((i + n - 1) % n), b = pos(i), d = pos((i + 1) % n);
        auto outward = [&mid](Vec2 from, Vec2 to) {
            Vec2 e = to - from;
            const float len = e.length();
            if (len < 1e-4f) return Vec2{};
            Vec2 nrm{-e.y / len, e.x / len};
            const Vec2 m = (from + to) * 0.5f;
            // The outline is convex around `mid`, so a normal pointing towards it is turned round.
            // This also holds when the transform mirrors.
            if ((m.x - mid.x) * nrm.x + (m.y - mid.y) * nrm.y < 0) nrm = nrm * -1.f;
            return nrm;
        };
        Vec2 s = outward(a, b) + outward(b, d);
        const float l = s.length();
        // Brought back to length one, so each corner moves one pixel along the bisector. When the
        // normals cancel, it stays where it is.
        if (l > 1e-4f) s = s * (1.f / l);
        // The copy keeps its texture coordinate, so the rim repeats the colour at the picture's
        // border.
        SDL_Vertex v = verts_[1 + i];
        v.position.x += s.x;
        v.position.y += s.y;
        v.color.a = 0;
        verts_.push_back(v);
    }
    for (size_t i = 0; i < n; ++i) {
        const int a = 1 + static_cast<int>(i), b = 1 + static_cast<int>((i + 1) % n);
        // Outer copies follow the ring at n + 1 to 2n. With n = 4 and i = 3 the strip joins 4 and
        // 1 to 8 and 5.
        const int oa = static_cast<int>(1 + n + i), ob = static_cast<int>(1 + n + (i + 1) % n);
        indices_.insert(indices_.end(), {a, b, ob, a, ob, oa});
    }
    SDL_RenderGeometry(r_, p->tex, verts_.data(), static_cast<int>(verts_.size()), indices_.data(),
                       static_cast<int>(indices_.size()));
}

namespace {
// A mesh command that fills the whole canvas with one colour (a backdrop, a dimmer), and that
// colour; false for anything else.
bool fillsCanvas(const DrawCommand& c, Color& colour) {
    if (c.kind != DrawCommand::MeshKind || !c.mesh) return false;
    const Mesh& m = *c.mesh;
    if (m.positions.size() > 8 || m.indices.size() < 6) return false;
    const Affine& t = c.transform;
    if (t.b != 0 || t.c != 0) return false;
    Color v = m.colors.empty() ? Color::white() : m.colors[0];
    for (const Color& k : m.colors)
        if (!(k == v)) return false;
    // The triangles must cover their bounds, and the bounds the canvas.
    const Rect b = m.bounds();
    float area = 0;
    for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
        const Vec2 p = m.positions[m.indices[i]], q = m.positions[m.indices[i + 1]],
                   r = m.positions[m.indices[i + 2]];
        area += std::fabs((q.x - p.x) * (r.y - p.y) - (r.x - p.x) * (q.y - p.y)) * 0.5f;
    }
    if (std::fabs(area - b.w * b.h) > 1e-3f * b.w * b.h) return false;
    const Rect on = transformedBounds(t, b);
    if (on.x > 0.5f || on.y > 0.5f || on.x + on.w < Camera::kRefWidth - 0.5f ||
        on.y + on.h < Camera::kRefHeight - 0.5f)
        return false;
    colour = v * c.tint;
    return true;
}
}  // namespace

void SdlRenderer::plan(const DrawList& list) {
    // What lies under an opaque layer over the whole canvas is never seen; and a stack of
    // black dimmers (one per popup) is drawn as one, the popups between them darkened by the
    // dimmers above them instead: each dimmer scales what is under it by (1 - alpha), so the
    // pixels are the same, less a rounding, for one full-screen blend instead of several.
    start_ = 0;
    dimmers_.clear();
    int depth = 0;
    for (size_t i = 0; i < list.commands.size(); ++i) {
        const DrawCommand& c = list.commands[i];
        if (c.kind == DrawCommand::ClipPush) ++depth;
        if (c.kind == DrawCommand::ClipPop) --depth;
        Color k;
        if (depth != 0 || !fillsCanvas(c, k)) continue;
        if (k.a >= 1.f) {
            start_ = i;
            dimmers_.clear();
        } else if (k.r == 0 && k.g == 0 && k.b == 0 && k.a > 0) {
            const Mesh& m = *c.mesh;
            dimmers_.push_back({i, k.a, m.colors.empty() ? 1.f : m.colors[0].a});
        }
    }
    if (dimmers_.size() < 2) dimmers_.clear();
}

namespace {
SDL_Rect windowRect(const Rect& r, int pad) {
    const int x0 = static_cast<int>(std::floor(r.x)) - pad;
    const int y0 = static_cast<int>(std::floor(r.y)) - pad;
    const int x1 = static_cast<int>(std::ceil(r.x + r.w)) + pad;
    const int y1 = static_cast<int>(std::ceil(r.y + r.h)) + pad;
    return {x0, y0, x1 - x0, y1 - y0};
}
bool sameRect(const SDL_Rect& a, const SDL_Rect& b) {
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}
long area(const SDL_Rect& r) {
    return static_cast<long>(r.w) * r.h;
}
SDL_Rect unite(const SDL_Rect& a, const SDL_Rect& b) {
    SDL_Rect u;
    SDL_UnionRect(&a, &b, &u);
    return u;
}
template <class Quad>
bool quadMeets(const Quad& q, const SDL_Rect& clip) {
    float x0 = q.v[0].position.x, x1 = x0, y0 = q.v[0].position.y, y1 = y0;
    for (const SDL_Vertex& v : q.v) {
        x0 = std::min(x0, v.position.x), x1 = std::max(x1, v.position.x);
        y0 = std::min(y0, v.position.y), y1 = std::max(y1, v.position.y);
    }
    return x1 > clip.x && x0 < clip.x + clip.w && y1 > clip.y && y0 < clip.y + clip.h;
}
size_t mix(size_t h, size_t v) {
    return h ^ (v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2));
}
size_t mixF(size_t h, float f) {
    return mix(h, std::hash<float>{}(f));
}
}  // namespace

void SdlRenderer::prepare(const DrawList& list, const Viewport& vp) {
    items_.clear();
    std::swap(quads_, shownQuads_);  // shown_'s quads
    quads_.clear();
    const SDL_Rect view{static_cast<int>(vp.offsetX), static_cast<int>(vp.offsetY),
                        static_cast<int>(std::lround(Camera::kRefWidth * vp.scale)),
                        static_cast<int>(std::lround(Camera::kRefHeight * vp.scale))};
    clips_.clear();
    clips_.push_back(view);
    const Affine toWindow = vp.canvasToWindowMatrix();
    shownByKey_.clear();
    const Affine& w = shownToWindow_;
    const bool reuse = shortcuts && hasShown_ && w.a == toWindow.a && w.b == toWindow.b &&
                       w.c == toWindow.c && w.d == toWindow.d && w.tx == toWindow.tx &&
                       w.ty == toWindow.ty;
    if (reuse)
        for (size_t j = 0; j < shown_.size(); ++j) shownByKey_.emplace(shown_[j].key, j);
    shownToWindow_ = toWindow;
    plan(list);
    // Commands between dimmer k and k + 1 are darkened by all the dimmers above them.
    size_t nextDimmer = 0;
    float darken = 1;
    float kept = 1;  // what the merged dimmer leaves of the pixels under it
    for (const Dimmer& d : dimmers_) kept *= 1 - d.alpha;
    drawn_ = 0;
    for (size_t i = start_; i < list.commands.size(); ++i) {
        const DrawCommand& c = list.commands[i];
        Color tint = c.tint;
        if (nextDimmer < dimmers_.size() && dimmers_[nextDimmer].index == i) {
            const bool first = nextDimmer == 0;
            ++nextDimmer;
            darken = 1;
            for (size_t k = nextDimmer; k < dimmers_.size(); ++k) darken *= 1 - dimmers_[k].alpha;
            if (!first) continue;
            tint = Color(0, 0, 0, (1 - kept) / dimmers_[0].vertexAlpha);
        } else if (darken < 1) {
            tint = Color(c.tint.r * darken, c.tint.g * darken, c.tint.b * darken, c.tint.a);
        }
        ++drawn_;
        switch (c.kind) {
            case DrawCommand::ClipPush: {
                Vec2 a = toWindow.apply({c.clip.x, c.clip.y + c.clip.h});
                Vec2 b = toWindow.apply({c.clip.x + c.clip.w, c.clip.y});
                SDL_Rect r{static_cast<int>(a.x), static_cast<int>(a.y),
                           static_cast<int>(b.x - a.x), static_cast<int>(b.y - a.y)};
                SDL_Rect inter;
                if (!SDL_IntersectRect(&r, &clips_.back(), &inter)) inter = {0, 0, 0, 0};
                clips_.push_back(inter);
                continue;
            }
            case DrawCommand::ClipPop:
                if (clips_.size() > 1) clips_.pop_back();
                continue;
            default:
                break;
        }
        Item item;
        item.clip = clips_.back();
        if (item.clip.w <= 0 || item.clip.h <= 0) continue;
        item.darken = darken < 1 ? darken : 1;
        const Affine t = toWindow * c.transform;
        size_t h = mix(static_cast<size_t>(c.kind), static_cast<size_t>(item.clip.x));
        h = mix(mix(mix(h, item.clip.y), item.clip.w), item.clip.h);
        for (float f : {t.a, t.b, t.c, t.d, t.tx, t.ty, tint.r, tint.g, tint.b, tint.a, item.darken,
                        c.fontPx})
            h = mixF(h, f);
        if (c.kind == DrawCommand::MeshKind)
            h = mix(mix(h, c.mesh ? c.mesh->positions.size() : 0),
                    c.mesh ? c.mesh->indices.size() : 0);
        else if (c.kind == DrawCommand::TextKind)
            h = mix(h, std::hash<std::string>{}(c.text));
        else
            h = mix(h, std::hash<std::string>{}(c.picture));
        item.key = h;
        item.cmd = c;
        item.cmd.tint = tint;
        if (c.kind == DrawCommand::MeshKind) {
            if (!c.mesh || c.mesh->positions.empty()) continue;
            // The anti-aliasing rim reaches up to three pixels out.
            item.bounds = windowRect(transformedBounds(t, c.mesh->bounds()), 5);
        } else if (c.kind == DrawCommand::TextKind) {
            // A text as it was on the last frame keeps its layout: placing one costs a look-up
            // of every run's texture.
            const Item* was = nullptr;
            if (reuse) {
                auto [lo, hi] = shownByKey_.equal_range(item.key);
                for (auto it = lo; it != hi && !was; ++it) {
                    const Item& old = shown_[it->second];
                    if (sameRect(old.clip, item.clip) && old.darken == item.darken &&
                        sameDrawing(old.cmd, item.cmd))
                        was = &old;
                }
            }
            item.quads = quads_.size();
            if (was) {
                for (size_t q = was->quads; q < was->quadsEnd; ++q) {
                    quads_.push_back(shownQuads_[q]);
                    quads_.back().owner->lastUsed = frame_;
                }
                item.quadsEnd = quads_.size();
                item.bounds = was->bounds;
                items_.push_back(std::move(item));
                continue;
            }
            darken_ = item.darken;
            layoutText(c, toWindow, quads_);
            item.quadsEnd = quads_.size();
            if (item.quads == item.quadsEnd) continue;
            float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
            for (size_t q = item.quads; q < item.quadsEnd; ++q)
                for (const SDL_Vertex& v : quads_[q].v) {
                    x0 = std::min(x0, v.position.x), x1 = std::max(x1, v.position.x);
                    y0 = std::min(y0, v.position.y), y1 = std::max(y1, v.position.y);
                }
            item.bounds = windowRect({x0, y0, x1 - x0, y1 - y0}, 2);
        } else {
            const Rect& box = c.pictureBox;
            if (box.w <= 0 || box.h <= 0) continue;
            item.bounds = windowRect(transformedBounds(t, box), 3);
        }
        SDL_Rect inside;
        if (!SDL_IntersectRect(&item.bounds, &item.clip, &inside)) continue;
        item.bounds = inside;
        items_.push_back(std::move(item));
    }
}

bool SdlRenderer::findDamage(const SDL_Rect& target) {
    regions_.clear();
    const long limit = area(target) * 6 / 10;
    bool whole = false;
    // Overlapping regions become one, so no pixel is drawn twice.
    auto insert = [this](SDL_Rect r) {
        for (size_t k = 0; k < regions_.size();) {
            if (SDL_HasIntersection(&regions_[k], &r)) {
                r = unite(r, regions_[k]);
                regions_.erase(regions_.begin() + static_cast<long>(k));
                k = 0;
            } else {
                ++k;
            }
        }
        regions_.push_back(r);
    };
    auto add = [&](SDL_Rect r) {
        if (whole || !SDL_IntersectRect(&r, &target, &r)) return;
        insert(r);
        // Each region costs a pass over the frame's commands: past a few, the two that waste
        // least as one are merged.
        constexpr size_t kMaxRegions = 6;
        while (regions_.size() > kMaxRegions) {
            size_t ba = 0, bb = 1;
            long best = -1;
            for (size_t i = 0; i < regions_.size(); ++i)
                for (size_t j = i + 1; j < regions_.size(); ++j) {
                    const long waste = area(unite(regions_[i], regions_[j])) - area(regions_[i]) -
                                       area(regions_[j]);
                    if (best < 0 || waste < best) best = waste, ba = i, bb = j;
                }
            const SDL_Rect u = unite(regions_[ba], regions_[bb]);
            regions_.erase(regions_.begin() + static_cast<long>(bb));
            regions_.erase(regions_.begin() + static_cast<long>(ba));
            insert(u);
        }
        long total = 0;
        for (const SDL_Rect& q : regions_) total += area(q);
        if (total > limit) whole = true;
    };
    auto same = [](const Item& a, const Item& b) {
        return a.key == b.key && sameRect(a.clip, b.clip) && sameRect(a.bounds, b.bounds) &&
               a.darken == b.darken && sameDrawing(a.cmd, b.cmd);
    };
    // Each command of this frame is matched with an equal one of the last; what has no match,
    // on either side, changed where it lies; a matched command drawn in another order than
    // the ones before it changed where it lies too.
    std::unordered_multimap<size_t, size_t> byKey;
    byKey.reserve(shown_.size());
    for (size_t j = 0; j < shown_.size(); ++j) byKey.emplace(shown_[j].key, j);
    std::vector<char> used(shown_.size(), 0);
    long lastOld = -1;
    for (const Item& item : items_) {
        long match = -1, after = -1;
        auto [lo, hi] = byKey.equal_range(item.key);
        for (auto it = lo; it != hi; ++it) {
            const long j = static_cast<long>(it->second);
            if (used[j] || !same(shown_[j], item)) continue;
            if (match < 0 || j < match) match = j;
            if (j > lastOld && (after < 0 || j < after)) after = j;
        }
        if (after >= 0) {
            used[after] = 1;
            lastOld = after;
        } else if (match >= 0) {
            used[match] = 1;
            add(item.bounds);
        } else {
            add(item.bounds);
        }
    }
    for (size_t j = 0; j < shown_.size(); ++j)
        if (!used[j]) add(shown_[j].bounds);
    // A texture cut by a region's edge is resampled from another origin by a software
    // renderer (its scaled blit clips the source too): each region takes in every text and
    // picture it touches whole.
    for (bool grown = true; grown && !whole;) {
        grown = false;
        for (const Item& item : items_) {
            SDL_Rect b;
            if (item.cmd.kind == DrawCommand::MeshKind ||
                !SDL_IntersectRect(&item.bounds, &target, &b))
                continue;
            for (const SDL_Rect& r : regions_) {
                if (!SDL_HasIntersection(&r, &b) || sameRect(unite(r, b), r)) continue;
                add(b);
                grown = true;
                break;
            }
            if (grown) break;
        }
    }
    return !whole;
}

void SdlRenderer::render(const Viewport& vp, const Color& clear) {
    const SDL_Rect view{static_cast<int>(vp.offsetX), static_cast<int>(vp.offsetY),
                        static_cast<int>(std::lround(Camera::kRefWidth * vp.scale)),
                        static_cast<int>(std::lround(Camera::kRefHeight * vp.scale))};
    const Affine toWindow = vp.canvasToWindowMatrix();
    const SDL_Color bg = toSdl(clear);
    for (const SDL_Rect& region : regions_) {
        SDL_RenderSetClipRect(r_, &region);
        SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(r_, 8, 8, 12, 255);  // letterbox bars
        SDL_RenderFillRect(r_, &region);
        SDL_SetRenderDrawColor(r_, bg.r, bg.g, bg.b, 255);
        SDL_RenderFillRect(r_, &view);
        SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
        SDL_Rect current = region;
        for (const Item& item : items_) {
            SDL_Rect clip;
            if (!SDL_HasIntersection(&item.bounds, &region) ||
                !SDL_IntersectRect(&item.clip, &region, &clip))
                continue;
            if (!sameRect(clip, current)) {
                flushMeshes();
                SDL_RenderSetClipRect(r_, &clip);
                current = clip;
            }
            const DrawCommand& c = item.cmd;
            switch (c.kind) {
                case DrawCommand::MeshKind:
                    drawMesh(c, toWindow, clip);
                    break;
                case DrawCommand::TextKind:
                    flushMeshes();
                    for (size_t q = item.quads; q < item.quadsEnd; ++q) {
                        // A run wholly outside the clip is left out: a software renderer
                        // would fail on it, at the cost of an error message, every frame.
                        if (!quadMeets(quads_[q], clip)) continue;
                        static const int idx[6] = {0, 1, 2, 0, 2, 3};
                        SDL_RenderGeometry(r_, quads_[q].tex, quads_[q].v, 4, idx, 6);
                    }
                    break;
                case DrawCommand::PictureKind:
                    flushMeshes();
                    drawPicture(c, toWindow);
                    break;
                default:
                    break;
            }
        }
        flushMeshes();
    }
    SDL_RenderSetClipRect(r_, nullptr);
}

void SdlRenderer::draw(const DrawList& list, const Viewport& vp) {
    ++frame_;
    prepare(list, vp);
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(r_, &w, &h);
    regions_.assign(1, SDL_Rect{0, 0, w, h});
    render(vp, list.clearColor);
    // A plain draw leaves the target as drawChanges would: the next one compares with it.
    std::swap(items_, shown_);
    shownClear_ = list.clearColor;
    shownTarget_ = regions_[0];
    hasShown_ = true;
    trimCache();
}

void SdlRenderer::drawChanges(const DrawList& list, const Viewport& vp, bool full) {
    ++frame_;
    prepare(list, vp);
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(r_, &w, &h);
    const SDL_Rect target{0, 0, w, h};
    if (full || !hasShown_ || !(list.clearColor == shownClear_) ||
        !sameRect(target, shownTarget_) || !findDamage(target))
        regions_.assign(1, target);
    render(vp, list.clearColor);
    std::swap(items_, shown_);
    shownClear_ = list.clearColor;
    shownTarget_ = target;
    hasShown_ = true;
    trimCache();
}

namespace {
// SDL_image writes through buffered stdio and does not say when the flush at the close fails
// (a full disk, /dev/full); so the picture is encoded in memory and written here, where every
// step is checked. A missing folder is the caller's mistake: it is not made.
bool savePng(SDL_Surface* surf, const std::string& path) {
    std::string bytes;
    SDL_RWops* rw = SDL_AllocRW();
    if (!rw) {
        logLine(std::string("screenshot: no memory stream: ") + SDL_GetError());
        return false;
    }
    rw->type = SDL_RWOPS_UNKNOWN;
    // The stream can only be written: size and seek report failure, and read returns nothing.
    rw->size = [](SDL_RWops*) -> Sint64 { return -1; };
    rw->seek = [](SDL_RWops*, Sint64, int) -> Sint64 { return -1; };
    rw->read = [](SDL_RWops*, void*, size_t, size_t) -> size_t { return 0; };
    // These callbacks are plain C function pointers and cannot capture, so the target string
    // travels in data1. The return value counts items, not bytes.
    rw->write = [](SDL_RWops* rw, const void* data, size_t size, size_t n) -> size_t {
        static_cast<std::string*>(rw->hidden.unknown.data1)
            ->append(static_cast<const char*>(data), size * n);
        return n;
    };
    rw->close = [](SDL_RWops* rw) -> int {
        SDL_FreeRW(rw);
        return 0;
    };
    rw->hidden.unknown.data1 = &bytes;
    // The 1 hands the stream over to be closed, and the close callback frees it, so it is not
    // freed here.
    if (IMG_SavePNG_RW(surf, rw, 1) != 0 || bytes.empty()) {
        logLine("screenshot: cannot encode the picture: " + std::string(IMG_GetError()));
        return false;
    }
    // Opened only after encoding has worked, so a failed encode leaves an existing file untouched.
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        logLine("screenshot: cannot write " + path + ": " + std::strerror(errno));
        return false;
    }
    errno = 0;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // The call comes before `&& ok` so that it runs even after a failed write; the same order
    // below makes sure the file is closed.
    ok = std::fflush(f) == 0 && ok;
    // Saved now because fclose may overwrite errno. If it is still 0, the error came from the
    // close.
    const int why = errno;
    ok = std::fclose(f) == 0 && ok;
    if (!ok) {
        logLine("screenshot: cannot write " + path + ": " + std::strerror(why ? why : errno));
        // Half a picture is no picture; a device (/dev/full) is left alone.
        std::error_code ec;
        if (std::filesystem::is_regular_file(path, ec)) std::filesystem::remove(path, ec);
    }
    return ok;
}
}  // namespace

bool writeFramePng(const DrawList& list, int w, int h, const std::string& path) {
    return writeFramePng(list, w, h, path, Viewport::fit(w, h));
}

bool writeFramePng(const DrawList& list, int w, int h, const std::string& path,
                   const Viewport& viewport) {
    SDL_Surface* surf = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surf) {
        logLine(std::string("screenshot: no surface: ") + SDL_GetError());
        return false;
    }
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(surf);
    bool ok = false;
    if (r) {
        {
            // The inner scope destroys this object, and the textures it made, before the SDL
            // renderer they belong to.
            SdlRenderer renderer(r);
            renderer.draw(list, viewport);
            // Completes any queued drawing so the surface holds the whole frame.
            SDL_RenderPresent(r);
        }
        SDL_DestroyRenderer(r);
        // The surface is owned here and outlives its renderer, so it can still be saved.
        ok = savePng(surf, path);
    } else {
        logLine(std::string("screenshot: no software renderer: ") + SDL_GetError());
    }
    SDL_FreeSurface(surf);
    return ok;
}

}  // namespace engine
