// Camera and light set-up: a right-handed perspective looking at the mesh box's
// centre, (0, 0.1, 0), from (-0.1, 0.2, 0.28), and the light's start position; and
// the view controls that turn the camera about that point, move it nearer or
// farther, and bring it back.
#include "renderer.h"

#include <algorithm>
#include <cmath>

namespace {

// Where the camera starts, and where Home brings it back to, bit for bit.
const D3DXVECTOR3 startEye(-0.1f, 0.2f, 0.28f);
const D3DXVECTOR3 target(0.0f, meshBoxCentreY, 0.0f);
const D3DXVECTOR3 upright(0.0f, 1.0f, 0.0f);

// The view is made again only for an eye that moved, so a turn or zoom that comes
// to nothing leaves every transform as it was.
void placeEye(Renderer &renderer, const D3DXVECTOR3 &eye) {
  if (eye.x == renderer.eye.x && eye.y == renderer.eye.y && eye.z == renderer.eye.z) {
    return;
  }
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

Orbit orbitOf(const Renderer &renderer, const D3DXVECTOR3 &eye) {
  const D3DXVECTOR3 offset = eye - renderer.lookAt;
  const float distance = D3DXVec3Length(&offset);
  const float height = std::clamp(offset.y / distance, -1.0f, 1.0f);
  return {std::atan2(offset.x, offset.z), std::asin(height), distance};
}

}  // namespace

bool setupScene(Renderer &renderer) {
  // The far value is negative on purpose: depth then approaches 0.99997 with
  // distance and never reaches 1, so nothing in front of the camera is clipped far.
  // The back buffer's shape, fixed: 4/3.
  const float aspect = static_cast<float>(backBufferWidth) / static_cast<float>(backBufferHeight);
  D3DXMatrixPerspectiveFovRH(&renderer.projection, cameraFieldOfView, aspect, cameraNearPlane, -3000.0f);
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
  orbitCameraFrom(renderer, renderer.eye, yaw, pitch);
}

void orbitCameraFrom(Renderer &renderer, const D3DXVECTOR3 &from, float yaw, float pitch) {
  if (yaw == 0.0f && pitch == 0.0f) {
    placeEye(renderer, from);  // not through the angles, which would not give `from` back exactly
    return;
  }
  const Orbit now = orbitOf(renderer, from);
  // Short of the poles, where the up direction would no longer define the view.
  const float turned = std::clamp(now.pitch + pitch, -maxCameraPitch, maxCameraPitch);
  placeEye(renderer, eyeAt(renderer, now.yaw + yaw, turned, now.distance));
}

void zoomCamera(Renderer &renderer, float factor) {
  const Orbit now = orbitOf(renderer, renderer.eye);
  const float distance = std::clamp(now.distance * factor, nearestCameraDistance, farthestCameraDistance);
  if (distance == now.distance) {
    return;
  }
  const D3DXVECTOR3 offset = (renderer.eye - renderer.lookAt) * (distance / now.distance);
  placeEye(renderer, renderer.lookAt + offset);
}

void resetCamera(Renderer &renderer) { placeEye(renderer, startEye); }
