// Shader programs: the mesh vertex layout, the Blinn-Phong vertex and pixel programs
// compiled from their HLSL sources, their constant handles and the start values of
// the three illumination terms; and the same pair rebuilt while the program runs
// (F5, and when the sources change), through the same build. Any compiler message,
// a warning included, fails.
#include "renderer.h"

#include <cstdio>

const wchar_t *const vertexProgramPath = L"hlsl\\blinnphong.vsh";
const wchar_t *const pixelProgramPath = L"hlsl\\blinnphong.psh";

namespace {

const D3DVERTEXELEMENT9 meshVertexElements[] = {
    {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
    {0, 12, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0},
    D3DDECL_END()};

// What tells the two programs apart; everything else is built the same way.
struct ProgramSource {
  const wchar_t *path;
  const char *profile;
};
const ProgramSource vertexProgram = {vertexProgramPath, "vs_1_0"};
const ProgramSource pixelProgram = {pixelProgramPath, "ps_2_0"};

// Appends a compiler's message buffer to `text`, ending it with a new line.
void appendMessages(ID3DXBuffer *messages, std::string *text) {
  const char *bytes = static_cast<const char *>(messages->GetBufferPointer());
  std::string added(bytes, messages->GetBufferSize());
  added.erase(added.find_last_not_of(std::string("\0\r\n", 3)) + 1);
  *text += added + "\n";
}

void releaseIfAny(IUnknown *object) {
  if (object != nullptr) {
    object->Release();
  }
}

HRESULT createShaderObject(IDirect3DDevice9 *device, const DWORD *code, IDirect3DVertexShader9 **shader) {
  return device->CreateVertexShader(code, shader);
}

HRESULT createShaderObject(IDirect3DDevice9 *device, const DWORD *code, IDirect3DPixelShader9 **shader) {
  return device->CreatePixelShader(code, shader);
}

const char *createCallName(IDirect3DVertexShader9 **) { return "CreateVertexShader"; }
const char *createCallName(IDirect3DPixelShader9 **) { return "CreatePixelShader"; }

// The one way a program is built, at start-up and while the program runs: compiled
// from its source with D3DXCompileShaderFromFileW, its constant table straight into
// `constants`, then its shader object made from the code into `shader`. The message
// buffer is tested before the result, so a compile that succeeds with warnings fails
// too. On failure both outputs are null (what was made is released) and, when the
// caller wants them, `messageText` has the compiler's messages or the failed call
// added, one a line.
template <class Shader>
bool makeProgram(IDirect3DDevice9 *device, const ProgramSource &source, Shader **shader,
                 ID3DXConstantTable **constants, std::string *messageText) {
  ID3DXBuffer *code = nullptr;
  ID3DXBuffer *messages = nullptr;
  const HRESULT compiled = D3DXCompileShaderFromFileW(source.path, nullptr, nullptr, "Main", source.profile,
                                                      D3DXSHADER_DEBUG, &code, &messages, constants);
  HRESULT created = E_FAIL;
  char line[128] = "";
  if (messages != nullptr) {
    if (messageText != nullptr) {
      appendMessages(messages, messageText);
    }
    messages->Release();
  } else if (FAILED(compiled)) {
    std::snprintf(line, sizeof line, "%ls: the compiler failed (0x%08X) without a message\n", source.path,
                  static_cast<unsigned>(compiled));
  } else {
    created = createShaderObject(device, static_cast<const DWORD *>(code->GetBufferPointer()), shader);
    if (FAILED(created)) {
      std::snprintf(line, sizeof line, "%s failed (0x%08X)\n", createCallName(shader),
                    static_cast<unsigned>(created));
    }
  }
  releaseIfAny(code);
  if (FAILED(created)) {
    if (messageText != nullptr) {
      *messageText += line;
    }
    *shader = nullptr;  // a failed call's output is not to be trusted
    releaseIfAny(*constants);
    *constants = nullptr;
    return false;
  }
  return true;
}

void lookUpVertexHandles(Renderer &renderer) {
  ID3DXConstantTable *constants = renderer.vsConstants;
  renderer.hWorldViewProj = constants->GetConstantByName(nullptr, "matWorldViewProj");
  renderer.hWorld = constants->GetConstantByName(nullptr, "matWorld");
  renderer.hLightDir = constants->GetConstantByName(nullptr, "vecLightDir");
  renderer.hEyePosition = constants->GetConstantByName(nullptr, "vecEyePosition");
}

void lookUpPixelHandles(Renderer &renderer) {
  const char *names[termCount] = {"ambientIC", "diffuseIC", "specularIC"};
  for (int term = 0; term < termCount; ++term) {
    renderer.hTermIC[term] = renderer.psConstants->GetConstantByName(nullptr, names[term]);
  }
}

// A pair made on the device, not yet in use.
struct ShaderPair {
  IDirect3DVertexShader9 *vertexShader = nullptr;
  IDirect3DPixelShader9 *pixelShader = nullptr;
  ID3DXConstantTable *vsConstants = nullptr;
  ID3DXConstantTable *psConstants = nullptr;

  void release() {
    releaseIfAny(vertexShader);
    releaseIfAny(pixelShader);
    releaseIfAny(vsConstants);
    releaseIfAny(psConstants);
    *this = ShaderPair();
  }
};

}  // namespace

bool createShaders(Renderer &renderer) {
  IDirect3DVertexDeclaration9 *declaration = nullptr;
  if (FAILED(renderer.device->CreateVertexDeclaration(meshVertexElements, &declaration))) {
    return false;
  }
  // The declaration stays set for the whole run. As in Direct3D 9 the device keeps a
  // bound declaration alive on its own, so the program's reference goes at once and
  // the declaration goes with the device.
  renderer.device->SetVertexDeclaration(declaration);
  declaration->Release();
  if (!createVertexShader(renderer)) {
    return false;
  }
  return createPixelShader(renderer);
}

bool createVertexShader(Renderer &renderer) {
  if (!makeProgram(renderer.device, vertexProgram, &renderer.vertexShader, &renderer.vsConstants, nullptr)) {
    return false;
  }
  renderer.device->SetVertexShader(renderer.vertexShader);
  lookUpVertexHandles(renderer);
  return true;
}

bool createPixelShader(Renderer &renderer) {
  if (!makeProgram(renderer.device, pixelProgram, &renderer.pixelShader, &renderer.psConstants, nullptr)) {
    return false;
  }
  renderer.device->SetPixelShader(renderer.pixelShader);
  lookUpPixelHandles(renderer);
  for (int term = 0; term < termCount; ++term) {
    renderer.termIntensity[term] = 0.0f;
    renderer.termColor[term] = D3DXVECTOR4(0.0f, 0.0f, 0.0f, 1.0f);
  }
  // The constants start with the colour itself; later changes send intensity x colour.
  for (int term = 0; term < termCount; ++term) {
    renderer.termSent[term] = renderer.termColor[term];
    renderer.psConstants->SetVector(renderer.device, renderer.hTermIC[term], &renderer.termSent[term]);
  }
  return true;
}

bool reloadShaders(Renderer &renderer, std::string &messages) {
  // Both programs are built even when the first fails, so one look shows every
  // message of the pair.
  ShaderPair fresh;
  const bool vertexMade =
      makeProgram(renderer.device, vertexProgram, &fresh.vertexShader, &fresh.vsConstants, &messages);
  const bool pixelMade =
      makeProgram(renderer.device, pixelProgram, &fresh.pixelShader, &fresh.psConstants, &messages);
  if (!vertexMade || !pixelMade) {
    fresh.release();
    return false;
  }
  // The frame binds the pair itself, so the new one is drawn from the next frame on.
  renderer.vertexShader->Release();
  renderer.pixelShader->Release();
  renderer.vsConstants->Release();
  renderer.psConstants->Release();
  renderer.vertexShader = fresh.vertexShader;
  renderer.pixelShader = fresh.pixelShader;
  renderer.vsConstants = fresh.vsConstants;
  renderer.psConstants = fresh.psConstants;
  lookUpVertexHandles(renderer);
  lookUpPixelHandles(renderer);
  // The new program may keep its constants in other registers: each gets its value again.
  for (int term = 0; term < termCount; ++term) {
    renderer.psConstants->SetVector(renderer.device, renderer.hTermIC[term], &renderer.termSent[term]);
  }
  return true;
}
