#pragma once

// Camera pictures of the world: a perspective projection for cameras that look down on the
// maze, a column ray caster for cameras that look ahead at robot height.

#include "camera_params.h"
#include "obstacle_index.h"

#include <opencv2/core.hpp>

#include <vector>

namespace sim {

struct SceneView {
    const ObstacleIndex* statics = nullptr;        // the world's visuals
    const std::vector<Prism>* dynamics = nullptr;  // robots, in the world frame
    Color background{0.7, 0.7, 0.7};
    bool ground_plane = false;
    Color ground{0.7, 0.7, 0.7};
};

enum class ChannelOrder { bgr, rgb };

// True when the camera looks down far enough for the projected renderer.
bool looks_down(const CameraParams& camera);

// Background and static visuals, seen from `camera` (pose in the world), into `out`
// (made at the camera's size, 8-bit, 3 channels).
void render_projected_statics(const CameraParams& camera, const SceneView& scene,
                              ChannelOrder order, cv::Mat& out);
// Adds prisms on top of a picture made by render_projected_statics; the pixels outside the
// returned box (empty when nothing showed) are left as they were.
cv::Rect render_projected_prisms(const CameraParams& camera, const std::vector<Prism>& prisms,
                                 ChannelOrder order, cv::Mat& out);

// First-person picture; `skip_dynamic` is the range of dynamic prisms of the camera's own
// robot, which it does not see.
void render_ahead(const CameraParams& camera, const SceneView& scene, size_t skip_begin,
                  size_t skip_end, ChannelOrder order, cv::Mat& out);

}  // namespace sim
