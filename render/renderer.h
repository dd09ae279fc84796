// The Renderer record: the one piece of state the whole program shares (the
// Direct3D 9 device and every object made on it, camera and light, shader programs
// with their constant handles, the loaded meshes, and what the user changes while
// the program runs), and the operations on it. Plain record, free operations.
#pragma once

#include <windows.h>
#include <d3d9.h>
#include <d3dx9.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

struct MeshBuffers;

// Indexes termColor, termIntensity and hTermIC.
enum class IlluminationTerm : int32_t { Ambient = 0, Diffuse = 1, Specular = 2 };

// Axis of the light's orbit; any other value means no rotation.
enum class RotationAxis : int32_t { X = 0, Y = 1, Z = 2 };

constexpr int termCount = 3;

// The back buffer's size, which the entry puts in `width` and `height` and also
// gives the main window as its outer size; the projection's aspect follows from it.
constexpr int32_t backBufferWidth = 640;
constexpr int32_t backBufferHeight = 480;

struct Renderer {
  int32_t width;
  int32_t height;
  HWND window;
  IDirect3DDevice9 *device;
  ID3DXMesh *lightMarker;
  std::vector<MeshBuffers *> meshes;
  D3DXMATRIX world;
  D3DXMATRIX view;
  D3DXMATRIX projection;
  D3DXVECTOR3 eye;
  D3DXVECTOR3 lookAt;
  D3DXVECTOR3 up;
  D3DXVECTOR3 lightPosition;
  IDirect3DVertexShader9 *vertexShader;
  IDirect3DPixelShader9 *pixelShader;
  ID3DXConstantTable *vsConstants;
  ID3DXConstantTable *psConstants;
  D3DXHANDLE hTermIC[termCount];
  D3DXHANDLE hWorldViewProj;
  D3DXHANDLE hWorld;
  D3DXHANDLE hEyePosition;
  D3DXHANDLE hLightDir;
  int32_t currentMesh;
  float lightSpeed;  // radians per second
  RotationAxis lightAxis;
  float termIntensity[termCount];
  D3DXVECTOR4 termColor[termCount];
  // What each pixel-program constant last received (the colour at creation, then
  // intensity x colour); rebuilt programs get it again (reloadShaders).
  D3DXVECTOR4 termSent[termCount];
};

inline int termIndex(IlluminationTerm term) { return static_cast<int>(term); }

// Set-up chain, in this order; each returns false when start-up must stop.
bool createDevice(Renderer &renderer);
bool setupScene(Renderer &renderer);
bool createShaders(Renderer &renderer);
bool createVertexShader(Renderer &renderer);
bool createPixelShader(Renderer &renderer);

// createDevice on a Direct3D object the caller made (createDevice passes
// Direct3DCreate9's result); releases it before returning.
bool createDeviceOn(Renderer &renderer, IDirect3D9 *direct3d);

// One frame: moves the light by lightSpeed x elapsedSeconds about lightAxis, sends
// the vertex-program constants, draws the selected mesh and the light marker, and
// presents. Always true.
bool renderFrame(Renderer &renderer, float elapsedSeconds);

// Releases the device objects and the two constant tables, the device last, and
// frees the MeshBuffers records. Always true.
bool releaseResources(Renderer &renderer);

// Store a term's colour (red, green, blue) or intensity and send intensity x colour
// to the pixel program at once.
void setTermColor(Renderer &renderer, IlluminationTerm term, float red, float green, float blue);
void setTermIntensity(Renderer &renderer, IlluminationTerm term, float intensity);

// The shader pair's sources, relative to the working folder.
extern const wchar_t *const vertexProgramPath;
extern const wchar_t *const pixelProgramPath;

// Rebuilds the shader pair from its sources through the build of start-up. On
// success the new pair replaces the running one (drawn from the next frame) and each
// pixel constant gets its current value again. On failure the running pair stays,
// nothing on the device changes, and `messages` holds the compiler's messages
// ("file(line,col): error ..."), one a line.
bool reloadShaders(Renderer &renderer, std::string &messages);

// The box the camera frames, centred at (0, meshBoxCentreY, 0): the catalogue
// meshes sit in it, and a mesh the user opens is fitted into it.
constexpr float meshBoxSide = 0.2f;
constexpr float meshBoxCentreY = 0.1f;

// The projection: vertical field of view and near plane (setupScene).
constexpr float cameraFieldOfView = D3DX_PI * 0.4f;
constexpr float cameraNearPlane = 0.1f;

// The view. The eye turns about lookAt (yaw about +y, pitch towards the poles, in
// radians; pitch stops short of the poles) and moves nearer or farther by a factor,
// never nearer than the near plane allows without cutting into the mesh box around
// lookAt, nor so far that the box spans less than a tenth of the picture's height.
// Home puts it back exactly where setupScene placed it. Each sets the device's view
// transform, unless the eye stays where it is; renderFrame sends the eye to the
// vertex program.
constexpr float maxCameraPitch = 1.5f;
// The near plane plus the box's half diagonal.
inline const float nearestCameraDistance = cameraNearPlane + 0.5f * meshBoxSide * std::sqrt(3.0f);
// Where the picture's height, 2 x distance x tan(fov / 2), is ten box sides.
inline const float farthestCameraDistance = meshBoxSide / (0.1f * 2.0f * std::tan(cameraFieldOfView / 2.0f));
void orbitCamera(Renderer &renderer, float yaw, float pitch);
// The eye `from` turned by yaw and pitch: a drag measured from where it began, so
// that moves adding up to no turn put back `from` bit for bit.
void orbitCameraFrom(Renderer &renderer, const D3DXVECTOR3 &from, float yaw, float pitch);
void zoomCamera(Renderer &renderer, float factor);
void resetCamera(Renderer &renderer);

// Draws the scene as it stands into the back buffer without presenting: renderFrame
// after moving the light, savePicture to have a whole frame to read.
void drawScene(Renderer &renderer);

// Draws the scene and writes the back buffer to `path` as a PNG file; the result of
// GetBackBuffer or D3DXSaveSurfaceToFileW.
HRESULT savePicture(Renderer &renderer, const wchar_t *path);

// The first of glintwork-0001.png to glintwork-9999.png that names nothing in the
// working folder (not even a dangling link); empty when every one is taken.
std::wstring freePictureName();
