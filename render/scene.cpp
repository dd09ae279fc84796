// Camera and light set-up: a right-handed perspective looking at (0, 0.1, 0) from
// (-0.1, 0.2, 0.28) and the light's start position; and the view controls that
// turn the camera about that point, move it nearer or farther, and bring it back.
#include "renderer.h"

#include <algorithm>
#include <cmath>

namespace {

// Where the camera starts, and where Home brings it back to, bit for bit.
const D3DXVECTOR3 startEye(-0.1f, 0.2f, 0.28f);
const D3DXVECTOR3 target(0.0f, 0.1f, 0.0f);
const D3DXVECTOR3 upright(0.0f, 1.0f, 0.0f);

void placeEye(Renderer &renderer, const D3DXVECTOR3 &eye) {
  renderer.eye = eye;
  D3DXMatrixLookAtRH(&renderer.view, &renderer.eye, &renderer.lookAt, &renderer.up);
  renderer.device->SetTransform(D3DTS_VIEW, &renderer.view);
}

// The eye at `distance` from lookAt in the direction given by yaw (about +y, 0
// towards +z) and pitch (towards +y).
D3DXVECTOR3 eyeAt(const Renderer &renderer, float yaw, float pitch, float distance) {
  const float across = distance * std::cos(pitch);
  return D3DXVECTOR3(renderer.lookAt.x + across * std::sin(yaw),
                     renderer.lookAt.y + distance * std::sin(pitch),
                     renderer.lookAt.z + across * std::cos(yaw));
}

struct Orbit {
  float yaw, pitch, distance;
};

Orbit orbitOf(const Renderer &renderer) {
  const D3DXVECTOR3 offset = renderer.eye - renderer.lookAt;
  const float distance = D3DXVec3Length(&offset);
  const float height = std::clamp(offset.y / distance, -1.0f, 1.0f);
  return {std::atan2(offset.x, offset.z), std::asin(height), distance};
}

}  // namespace

bool setupScene(Renderer &renderer) {
  // The far value is negative on purpose: depth then approaches 0.99997 with
  // distance and never reaches 1, so nothing in front of the camera is clipped far.
  const float fieldOfView = D3DX_PI * 0.4f;
  const float aspect = 4.0f / 3.0f;  // fixed; agrees with 640 x 480
  D3DXMatrixPerspectiveFovRH(&renderer.projection, fieldOfView, aspect, 0.1f, -3000.0f);
  renderer.device->SetTransform(D3DTS_PROJECTION, &renderer.projection);

  renderer.eye = startEye;
  renderer.lookAt = target;
  renderer.up = upright;
  D3DXMatrixLookAtRH(&renderer.view, &renderer.eye, &renderer.lookAt, &renderer.up);
  renderer.device->SetTransform(D3DTS_VIEW, &renderer.view);

  D3DXMatrixIdentity(&renderer.world);
  renderer.device->SetTransform(D3DTS_WORLD, &renderer.world);

  renderer.lightPosition = D3DXVECTOR3(0.0f, 0.0f, 0.2f);
  return true;
}

void orbitCamera(Renderer &renderer, float yaw, float pitch) {
  const Orbit now = orbitOf(renderer);
  // Short of the poles, where the up direction would no longer define the view.
  const float turned = std::clamp(now.pitch + pitch, -maxCameraPitch, maxCameraPitch);
  placeEye(renderer, eyeAt(renderer, now.yaw + yaw, turned, now.distance));
}

void zoomCamera(Renderer &renderer, float factor) {
  const Orbit now = orbitOf(renderer);
  const float distance = std::clamp(now.distance * factor, nearestCameraDistance, farthestCameraDistance);
  if (distance == now.distance) {
    return;
  }
  const D3DXVECTOR3 offset = (renderer.eye - renderer.lookAt) * (distance / now.distance);
  placeEye(renderer, renderer.lookAt + offset);
}

void resetCamera(Renderer &renderer) { placeEye(renderer, startEye); }
