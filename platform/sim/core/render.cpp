/*
 * Draws camera pictures of prisms in two ways. The projected path fills each prism's projected
 * outline as convex polygons, with lower tops painted first, over a plain background;
 * render_projected_prisms then adds prisms onto such a picture and reports the pixel box it may
 * have changed. render_ahead instead casts one horizontal ray per image column through the static
 * index and the dynamic prisms. It then paints the prisms it hits as vertical bars, from far to
 * near, over a sky and a floor split at the horizon.
 */
#include "render.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace sim {

namespace {

// Each channel is scaled by shade, clamped to 0..1 and rounded into 0..255; for example 0.7 at
// shade 0.7 gives 0.49 * 255 + 0.5 = 125.45, stored as 125. Only the places of red and blue depend
// on `order`.
cv::Vec3b pixel(const Color& c, double shade, ChannelOrder order) {
    auto u8 = [&](double v) {
        return static_cast<uchar>(std::clamp(v * shade, 0.0, 1.0) * 255.0 + 0.5);
    };
    return order == ChannelOrder::bgr ? cv::Vec3b(u8(c.b), u8(c.g), u8(c.r))
                                      : cv::Vec3b(u8(c.r), u8(c.g), u8(c.b));
}

// Goes through pixel so that polygon fills and the direct pixel writes of render_ahead quantize a
// color the same way.
cv::Scalar scalar(const Color& c, double shade, ChannelOrder order) {
    const cv::Vec3b p = pixel(c, shade, order);
    return cv::Scalar(p[0], p[1], p[2]);
}

// Pinhole focal length in pixels from the horizontal field of view: a 640-pixel-wide image with
// hfov pi/2 gives 320 / tan(pi/4) = 320.
double focal(const CameraParams& camera) { return camera.width / 2.0 / std::tan(camera.hfov / 2); }

constexpr int sub_bits = 4;  // sub-pixel precision of the polygon fill

// Pixel position of a world point, false when it lies nearer than the near clip.
bool project(const CameraParams& camera, double f, const Vec3& p, cv::Point2d& out) {
    const Vec3 rel{p.x - camera.pose.p.x, p.y - camera.pose.p.y, p.z - camera.pose.p.z};
    const Vec3 d = camera.pose.inverse_rotate(rel);
    if (d.x < camera.near_clip) return false;
    // The camera frame has x forward, y to the left and z up: d = (2, 0.5, 0) with f = 320 in a
    // 640-wide image lands at u = 320 - 80 = 240, left of centre.
    out = {camera.width / 2.0 - f * d.y / d.x, camera.height / 2.0 - f * d.z / d.x};
    return true;
}

// Fills the hull of `pts`; grows `touched` (when given) to hold every pixel it may change.
void fill(cv::Mat& out, const std::vector<cv::Point2d>& pts, const cv::Scalar& color,
          cv::Rect* touched) {
    std::vector<Vec2> flat;
    for (const cv::Point2d& p : pts) flat.push_back({p.x, p.y});
    const Polygon hull = convex_hull(flat);
    // A hull with fewer than three corners has no area, for example a face seen edge-on; it is
    // skipped and `touched` stays unchanged.
    if (hull.size() < 3) return;
    std::vector<cv::Point> ipts;
    for (const Vec2& v : hull) {
        // Coordinates become fixed point with sub_bits fractional bits (16 steps per pixel), which
        // fillConvexPoly reads back through its shift argument.
        ipts.emplace_back(static_cast<int>(std::lround(v.x * (1 << sub_bits))),
                          static_cast<int>(std::lround(v.y * (1 << sub_bits))));
    }
    cv::fillConvexPoly(out, ipts, color, cv::LINE_AA, sub_bits);
    if (touched) {
        // The anti-aliased edge reaches a pixel beyond the hull on either side.
        const cv::Rect hull_box = cv::boundingRect(ipts);
        // Shifting right by sub_bits turns the fixed-point box back into whole pixels, rounding
        // down; the margins of 2 before and 3 after cover the anti-aliased fringe and the
        // rounding, and the box is then clipped to the image.
        const int x0 = (hull_box.x >> sub_bits) - 2, y0 = (hull_box.y >> sub_bits) - 2;
        const int x1 = ((hull_box.x + hull_box.width) >> sub_bits) + 3;
        const int y1 = ((hull_box.y + hull_box.height) >> sub_bits) + 3;
        const cv::Rect box =
            cv::Rect(x0, y0, x1 - x0, y1 - y0) & cv::Rect(0, 0, out.cols, out.rows);
        // An empty `touched` is replaced rather than united, so the first fill yields exactly its
        // own clipped box.
        if (!box.empty()) *touched = touched->empty() ? box : (*touched | box);
    }
}

void draw_projected(const CameraParams& camera, const Prism& prism, ChannelOrder order,
                    cv::Mat& out, cv::Rect* touched) {
    const double f = focal(camera);
    std::vector<cv::Point2d> all, top;
    for (const Vec2& v : prism.foot) {
        cv::Point2d a, b;
        // If any corner, at either its bottom or its top height, lies nearer than the near clip,
        // the whole prism is left out rather than clipped.
        if (!project(camera, f, {v.x, v.y, prism.zmin}, a) ||
            !project(camera, f, {v.x, v.y, prism.zmax}, b)) {
            return;
        }
        all.push_back(a);
        all.push_back(b);
        top.push_back(b);
    }
    // The hull of both corner rings covers the prism's outline and is drawn darker as its sides;
    // the top face is then drawn lighter over it.
    fill(out, all, scalar(prism.color, 0.7, order), touched);
    fill(out, top, scalar(prism.color, 0.95, order), touched);
}

// The list is taken by value, so sorting leaves the caller's vector alone; stable_sort keeps the
// given order among equal tops.
void draw_sorted(const CameraParams& camera, std::vector<const Prism*> prisms, ChannelOrder order,
                 cv::Mat& out, cv::Rect* touched) {
    // Lower tops first, so that what stands higher covers what lies below it.
    std::stable_sort(prisms.begin(), prisms.end(),
                     [](const Prism* a, const Prism* b) { return a->zmax < b->zmax; });
    for (const Prism* p : prisms) draw_projected(camera, *p, order, out, touched);
}

}  // namespace

bool looks_down(const CameraParams& camera) {
    const Vec3 forward = camera.pose.rotate({1, 0, 0});
    // For a unit forward axis, z below -0.5 means pitched more than 30 degrees below level, since
    // sin 30° = 0.5.
    return forward.z < -0.5;
}

void render_projected_statics(const CameraParams& camera, const SceneView& scene,
                              ChannelOrder order, cv::Mat& out) {
    out.create(camera.height, camera.width, CV_8UC3);
    // create reallocates only when size or type differ, and setTo then overwrites every pixel, so
    // nothing of an earlier picture survives.
    out.setTo(scalar(scene.ground_plane ? scene.ground : scene.background, 1.0, order));
    std::vector<const Prism*> prisms;
    if (scene.statics) {
        for (const Prism& p : scene.statics->prisms()) prisms.push_back(&p);
    }
    // No touched box is kept here, since the whole picture is new.
    draw_sorted(camera, prisms, order, out, nullptr);
}

cv::Rect render_projected_prisms(const CameraParams& camera, const std::vector<Prism>& prisms,
                                 ChannelOrder order, cv::Mat& out) {
    std::vector<const Prism*> list;
    for (const Prism& p : prisms) list.push_back(&p);
    // `out` is not cleared; the box starts empty and stays empty when every prism is clipped or
    // degenerate.
    cv::Rect touched;
    draw_sorted(camera, list, order, out, &touched);
    return touched;
}

void render_ahead(const CameraParams& camera, const SceneView& scene, size_t skip_begin,
                  size_t skip_end, ChannelOrder order, cv::Mat& out) {
    out.create(camera.height, camera.width, CV_8UC3);
    const double f = focal(camera);
    const Vec3 c = camera.pose.p;
    const Vec3 fwd = camera.pose.rotate({1, 0, 0});
    const double heading = std::atan2(fwd.y, fwd.x);
    const Vec2 eye{c.x, c.y};

    // The floor under the camera: the highest body below it whose footprint holds it.
    Color floor = scene.ground_plane ? scene.ground : scene.background;
    // Starts far below any height so the first qualifying prism becomes the floor; with none, the
    // ground or background color stays.
    double floor_top = -1e300;
    if (scene.statics) {
        for (const Prism& p : scene.statics->prisms()) {
            if (p.zmax < c.z && p.zmax > floor_top && signed_distance(p.foot, eye) < 0) {
                floor_top = p.zmax;
                floor = p.color;
            }
        }
    }
    // The rays are horizontal at eye height, so the horizon is the middle of the image; testing v
    // + 0.5 uses pixel centres, so with 480 rows, rows 0 to 239 are sky.
    const double horizon = camera.height / 2.0;
    const cv::Vec3b sky = pixel(scene.background, 1.0, order);
    const cv::Vec3b ground = pixel(floor, 0.85, order);
    for (int v = 0; v < camera.height; ++v) {
        cv::Vec3b* row = out.ptr<cv::Vec3b>(v);
        const cv::Vec3b fillc = v + 0.5 < horizon ? sky : ground;
        for (int u = 0; u < camera.width; ++u) row[u] = fillc;
    }

    auto accept = [&](const Prism& p) {
        // Only prisms rising above the floor top are drawn, and the 1e-9 margin keeps the floor
        // prism itself out; prisms whose footprint holds the eye are also left out.
        return p.zmax > floor_top + 1e-9 && signed_distance(p.foot, eye) >= 0;
    };
    // A prism spanning the eye height hides everything behind it, so raycast_all stops there;
    // lower or higher prisms let the ray go on.
    auto opaque = [&](const Prism& p) { return p.zmin <= c.z && p.zmax >= c.z; };
    struct Span {
        double t;
        const Prism* prism;
        Vec2 normal;
    };
    std::vector<ObstacleIndex::Hit> hits;
    std::vector<Span> spans;
    for (int u = 0; u < camera.width; ++u) {
        // Column angle taken at the pixel centre, positive to the left: with width 640 and f =
        // 320, u = 0 gives atan2(319.5, 320), about 0.785 rad.
        const double a = std::atan2(camera.width / 2.0 - (u + 0.5), f);
        const Vec2 dir{std::cos(heading + a), std::sin(heading + a)};
        spans.clear();
        if (scene.statics) {
            scene.statics->raycast_all(eye, dir, camera.far_clip, accept, opaque, hits);
            for (const auto& h : hits) {
                spans.push_back({h.t, &scene.statics->prisms()[h.index], h.normal});
            }
        }
        if (scene.dynamics) {
            for (size_t i = 0; i < scene.dynamics->size(); ++i) {
                if (i >= skip_begin && i < skip_end) continue;
                const Prism& p = (*scene.dynamics)[i];
                double t;
                Vec2 n;
                // Dynamic prisms use the same accept filter but never end the ray, and each adds
                // at most one hit.
                if (accept(p) && ray_hit(p.foot, eye, dir, t, n) && t <= camera.far_clip) {
                    spans.push_back({t, &p, n});
                }
            }
        }
        // Farthest first, so nearer bars overwrite farther ones.
        std::sort(spans.begin(), spans.end(),
                  [](const Span& x, const Span& y) { return x.t > y.t; });
        const double cos_a = std::cos(a);
        for (const Span& s : spans) {
            // Distance along the view axis rather than along the ray keeps straight walls from
            // bowing; t = 2 at a = 0.785 gives a depth of about 1.41.
            const double depth = s.t * cos_a;
            if (depth < camera.near_clip) continue;
            const int top = std::max(
                0, static_cast<int>(std::lround(horizon - f * (s.prism->zmax - c.z) / depth)));
            const int bottom = std::min(
                camera.height,
                static_cast<int>(std::lround(horizon - f * (s.prism->zmin - c.z) / depth)));
            const double facing = std::abs(s.normal.x * dir.x + s.normal.y * dir.y);
            // Faces met head-on keep full brightness and grazing faces fall to half; distance dims
            // by up to 35 percent, reached at t = 3, so t = 1.5 gives 0.825.
            const double fade = 1.0 - 0.35 * std::min(1.0, s.t / 3.0);
            const cv::Vec3b col = pixel(s.prism->color, (0.5 + 0.5 * facing) * fade, order);
            for (int v = top; v < bottom; ++v) out.at<cv::Vec3b>(v, u) = col;
        }
    }
}

}  // namespace sim
