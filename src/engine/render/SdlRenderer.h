#pragma once
// Draws a DrawList with an SDL renderer: a window's accelerated one or a software renderer on
// a surface. Both take the same path, so what a screenshot shows is what the window shows.
#include <SDL.h>

#include <list>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "engine/Camera.h"
#include "engine/render/DrawList.h"

typedef struct _TTF_Font TTF_Font;

namespace engine {

class SdlRenderer {
  public:
    explicit SdlRenderer(SDL_Renderer* r);
    ~SdlRenderer();
    SdlRenderer(const SdlRenderer&) = delete;
    SdlRenderer& operator=(const SdlRenderer&) = delete;

    /// Clear to the letterbox colour, draw the list through `vp`.
    void draw(const DrawList& list, const Viewport& vp);
    /// Draw only what differs from the last frame this renderer drew, onto a target that
    /// still holds that frame's pixels (a texture kept between frames); everything when
    /// `full`. The pixels are those `draw` gives.
    void drawChanges(const DrawList& list, const Viewport& vp, bool full);
    /// Window rectangles the last frame redrew (the whole target for a full one).
    const std::vector<SDL_Rect>& redrawn() const { return regions_; }
    /// Commands the last frame drew: those hidden under an opaque layer over the whole canvas
    /// and all but one of a stack of dimmers are left out.
    size_t drawnCommands() const { return drawn_; }
    /// Width of a text in canvas pixels at `fontPx`.
    float measure(const std::string& text, float fontPx);

    /// Path of the game's bold font.
    static std::string fontPath();
    /// Path of the icon font (its glyphs sit in the Private Use Area).
    static std::string iconFontPath();

    /// Write opaque triangles without blending and keep the layout of texts that did not
    /// change: the same pixels for less work. Off only to compare.
    bool shortcuts = true;

    /// Pictures kept as textures at once; the least recently drawn goes first.
    static constexpr size_t kMaxPictures = 32;
    /// A picture larger than this a side is not drawn (no texture of that size everywhere).
    static constexpr int kMaxPictureSide = 4096;
    /// Nor a picture file larger than this.
    static constexpr size_t kMaxPictureBytes = 16 << 20;

  private:
    struct TextTexture {
        SDL_Texture* tex = nullptr;
        int w = 0, h = 0;
        int lastUsed = 0;
    };
    TTF_Font* font(int px, bool icon = false);
    TextTexture* text(const std::string& s, int px, bool icon = false);
    /// Add a mesh to the batch, less the triangles that cannot reach `clip`.
    void drawMesh(const DrawCommand& c, const Affine& toWindow, const SDL_Rect& clip);
    /// Hand the meshes gathered since the last text, picture or clip to the driver.
    void flushMeshes();
    struct TextQuad {
        SDL_Texture* tex;
        TextTexture* owner;  ///< its cache entry, kept in use while the quad is
        SDL_Vertex v[4];
    };
    /// Place a text's runs as textured quads in window pixels.
    void layoutText(const DrawCommand& c, const Affine& toWindow, std::vector<TextQuad>& out);
    struct PictureTexture {
        SDL_Texture* tex = nullptr;
        int w = 0, h = 0;
        int lastUsed = 0;
    };
    /// The texture of a picture file, loaded on first use; null when it does not load.
    PictureTexture* picture(const std::string& path);
    void drawPicture(const DrawCommand& c, const Affine& toWindow);
    void trimCache();
    /// Decide which commands of this frame can be left out or merged (no pixel changes).
    void plan(const DrawList& list);
    struct Dimmer {
        size_t index;
        float alpha;        ///< as drawn
        float vertexAlpha;  ///< of its mesh, which its tint multiplies
    };
    /// A command as this frame draws it (dimming applied), with the window pixels it may
    /// touch; the frame's damage is found by comparing these with the last frame's.
    struct Item {
        DrawCommand cmd;
        SDL_Rect clip{};
        SDL_Rect bounds{};  ///< within clip, a little larger than what it covers
        float darken = 1;
        size_t key = 0;
        size_t quads = 0, quadsEnd = 0;  ///< its text's quads in quads_
    };
    /// Turn the list into items_, leaving out what plan() found hidden.
    void prepare(const DrawList& list, const Viewport& vp);
    /// The rectangles where items_ differ from shown_ into regions_; false when it is most
    /// of the target anyway.
    bool findDamage(const SDL_Rect& target);
    /// Fill regions_ with the letterbox and the canvas colour and draw the items over them.
    void render(const Viewport& vp, const Color& clear);
    std::vector<Item> items_, shown_;
    std::vector<TextQuad> quads_, shownQuads_;
    std::unordered_multimap<size_t, size_t> shownByKey_;
    Affine shownToWindow_;
    std::vector<SDL_Rect> regions_;
    Color shownClear_;
    SDL_Rect shownTarget_{};
    bool hasShown_ = false;
    float darken_ = 1;
    size_t drawn_ = 0;             ///< the command being drawn lies under this share of dimming
    size_t start_ = 0;             ///< commands before this one are hidden
    std::vector<Dimmer> dimmers_;  ///< a stack of two or more, drawn as the first
    /// The edges of a mesh that belong to one triangle only, with each one's third corner.
    struct Outline {
        std::weak_ptr<const Mesh> mesh;
        std::vector<int> edges;  ///< triples: a, b, the opposite corner
    };
    const Outline& outlineOf(const std::shared_ptr<const Mesh>& mesh);

    SDL_Renderer* r_;
    std::map<std::pair<int, bool>, TTF_Font*> fonts_;
    std::unordered_map<std::string, TextTexture> texts_;
    std::unordered_map<std::string, PictureTexture> pictures_;
    std::unordered_set<std::string> badPictures_;  ///< logged once, never tried again
    std::vector<SDL_Vertex> verts_, batchVerts_;
    std::vector<int> batchIndices_;
    struct Run {
        size_t first;  ///< index into batchIndices_
        bool opaque;
    };
    std::vector<Run> batchRuns_;
    std::vector<int> indices_;
    std::vector<Vec2> normals_, edgeNormals_;
    std::vector<int> outer_;
    std::unordered_map<const Mesh*, Outline> outlines_;
    std::vector<SDL_Rect> clips_;
    int frame_ = 0;
};

/// Render one frame of `list` offscreen at `w` x `h` and write it as PNG. Works without any
/// video driver. Returns false (and logs) when the file cannot be written.
bool writeFramePng(const DrawList& list, int w, int h, const std::string& path);
/// The same with the canvas placed by `viewport` (a crop of the canvas, for example).
bool writeFramePng(const DrawList& list, int w, int h, const std::string& path,
                   const Viewport& viewport);

}  // namespace engine
