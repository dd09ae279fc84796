// Shader programs: the mesh vertex layout, the Blinn-Phong vertex and pixel programs
// compiled from their HLSL sources, their constant handles and the start values of
// the three illumination terms; and the same pair rebuilt while the program runs
// (F5). Any compiler message, a warning included, fails.
#include "renderer.h"

#include <cstdio>

namespace {

const D3DVERTEXELEMENT9 meshVertexElements[] = {
    {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
    {0, 12, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0},
    D3DDECL_END()};

const wchar_t *const vertexProgramPath = L"hlsl\\blinnphong.vsh";
const wchar_t *const pixelProgramPath = L"hlsl\\blinnphong.psh";

// Appends a compiler's message buffer to `text`, ending it with a new line.
void appendMessages(ID3DXBuffer *messages, std::string *text) {
  const char *bytes = static_cast<const char *>(messages->GetBufferPointer());
  std::string added(bytes, messages->GetBufferSize());
  added.erase(added.find_last_not_of(std::string("\0\r\n", 3)) + 1);
  *text += added + "\n";
}

// Compiles one program. The message buffer is tested before the result, so a
// compile that succeeds with warnings fails too. The messages are added to
// `messageText` when the caller wants them.
ID3DXBuffer *compileProgram(const wchar_t *path, const char *profile, ID3DXConstantTable **constants,
                            std::string *messageText = nullptr) {
  ID3DXBuffer *code = nullptr;
  ID3DXBuffer *messages = nullptr;
  HRESULT result = D3DXCompileShaderFromFileW(path, nullptr, nullptr, "Main", profile, D3DXSHADER_DEBUG,
                                              &code, &messages, constants);
  if (messages != nullptr) {
    if (messageText != nullptr) {
      appendMessages(messages, messageText);
    }
    messages->Release();
    if (code != nullptr) {
      code->Release();
    }
    return nullptr;
  }
  if (FAILED(result)) {
    if (messageText != nullptr) {
      char line[128];
      std::snprintf(line, sizeof line, "%ls: the compiler failed (0x%08X) without a message\n", path,
                    static_cast<unsigned>(result));
      *messageText += line;
    }
    return nullptr;
  }
  return code;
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

void releaseIfAny(IUnknown *object) {
  if (object != nullptr) {
    object->Release();
  }
}

void appendFailure(const char *call, HRESULT result, std::string *messages) {
  char line[64];
  std::snprintf(line, sizeof line, "%s failed (0x%08X)\n", call, static_cast<unsigned>(result));
  *messages += line;
}

// A pair compiled and made on the device, not yet in use.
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

// Both programs are compiled even when the first fails, so one look shows every
// message of the pair.
bool makePair(IDirect3DDevice9 *device, ShaderPair &pair, std::string &messages) {
  ID3DXBuffer *vertexCode = compileProgram(vertexProgramPath, "vs_1_0", &pair.vsConstants, &messages);
  ID3DXBuffer *pixelCode = compileProgram(pixelProgramPath, "ps_2_0", &pair.psConstants, &messages);
  bool made = vertexCode != nullptr && pixelCode != nullptr;
  if (made) {
    HRESULT result = device->CreateVertexShader(static_cast<const DWORD *>(vertexCode->GetBufferPointer()),
                                                &pair.vertexShader);
    if (FAILED(result)) {
      appendFailure("CreateVertexShader", result, &messages);
      pair.vertexShader = nullptr;  // a failed call's output is not to be trusted
      made = false;
    }
  }
  if (made) {
    HRESULT result = device->CreatePixelShader(static_cast<const DWORD *>(pixelCode->GetBufferPointer()),
                                               &pair.pixelShader);
    if (FAILED(result)) {
      appendFailure("CreatePixelShader", result, &messages);
      pair.pixelShader = nullptr;
      made = false;
    }
  }
  releaseIfAny(vertexCode);
  releaseIfAny(pixelCode);
  if (!made) {
    pair.release();
  }
  return made;
}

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
  ID3DXBuffer *code = compileProgram(vertexProgramPath, "vs_1_0", &renderer.vsConstants);
  if (code == nullptr) {
    return false;
  }
  HRESULT result = renderer.device->CreateVertexShader(static_cast<const DWORD *>(code->GetBufferPointer()),
                                                       &renderer.vertexShader);
  code->Release();
  if (FAILED(result)) {
    return false;
  }
  renderer.device->SetVertexShader(renderer.vertexShader);
  lookUpVertexHandles(renderer);
  return true;
}

bool createPixelShader(Renderer &renderer) {
  ID3DXBuffer *code = compileProgram(pixelProgramPath, "ps_2_0", &renderer.psConstants);
  if (code == nullptr) {
    return false;
  }
  HRESULT result = renderer.device->CreatePixelShader(static_cast<const DWORD *>(code->GetBufferPointer()),
                                                      &renderer.pixelShader);
  code->Release();
  if (FAILED(result)) {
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
  ShaderPair fresh;
  if (!makePair(renderer.device, fresh, messages)) {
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
