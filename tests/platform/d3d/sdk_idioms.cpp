// A Direct3D 9 program written the way the SDK's samples and the textbooks write
// one, using only what the layer implements and including only the SDK's headers:
// a window class and a message loop, a device made from ZeroMemory'd presentation
// parameters, a vertex buffer filled by Lock and memcpy, D3DX matrices, an HLSL
// compile, a picture saved with D3DX. It is built against mingw-w64's real headers
// (compile only) and against the layer's (compiled and linked): whatever the SDK
// gives such a program, the layer's headers must give too, and the macros' values
// below must agree. It is not run.
#include <windows.h>
#include <commctrl.h>
#include <d3d9.h>
#include <d3dx9.h>

// Resetting the pointer to NULL makes a second release of the same variable do nothing.
#define SAFE_RELEASE(p) \
  {                     \
    if (p) {            \
      (p)->Release();   \
      (p) = NULL;       \
    }                   \
  }

static_assert(RGB(0x12, 0x34, 0x56) == 0x563412, "RGB packs red into the low byte");
static_assert(GetRValue(0x563412) == 0x12 && GetGValue(0x563412) == 0x34 && GetBValue(0x563412) == 0x56,
              "GetRValue, GetGValue, GetBValue");
static_assert(D3DCOLOR_XRGB(0x12, 0x34, 0x56) == 0xFF123456, "D3DCOLOR_XRGB packs blue into the low byte");
static_assert(MAKELONG(1, 100) == 0x00640001 && LOWORD(0x12345678) == 0x5678 && HIWORD(0x12345678) == 0x1234,
              "MAKELONG, LOWORD, HIWORD");
// S_FALSE counts as success because SUCCEEDED tests only the sign bit of the HRESULT.
static_assert(SUCCEEDED(S_FALSE) && FAILED(E_FAIL) && !FAILED(D3D_OK), "SUCCEEDED and FAILED");
static_assert(MAX_PATH == 260 && sizeof(TCHAR) == sizeof(WCHAR), "MAX_PATH; TCHAR is WCHAR with UNICODE");
static_assert(sizeof(TEXT("abc")) == 4 * sizeof(WCHAR), "TEXT makes a wide literal with UNICODE");

// The layout must match D3DFVF_CUSTOMVERTEX: position first, then the diffuse colour, 16 bytes per
// vertex.
struct CUSTOMVERTEX {
  FLOAT x, y, z;
  DWORD color;
};
#define D3DFVF_CUSTOMVERTEX (D3DFVF_XYZ | D3DFVF_DIFFUSE)

static LPDIRECT3D9 g_pD3D = NULL;
static LPDIRECT3DDEVICE9 g_pd3dDevice = NULL;
static LPDIRECT3DVERTEXBUFFER9 g_pVB = NULL;
static LPDIRECT3DINDEXBUFFER9 g_pIB = NULL;
static LPDIRECT3DVERTEXSHADER9 g_pVS = NULL;
static LPD3DXCONSTANTTABLE g_pConstants = NULL;
// "D3D Tutorial" is twelve characters, and WinMain's exit code depends on that length.
static TCHAR g_szTitle[MAX_PATH] = TEXT("D3D Tutorial");

HRESULT InitD3D(HWND hWnd) {
  // D3D_SDK_VERSION lets the runtime check which headers the program was built against.
  if (NULL == (g_pD3D = Direct3DCreate9(D3D_SDK_VERSION))) return E_FAIL;
  D3DCAPS9 caps;
  ZeroMemory(&caps, sizeof(caps));
  // Vertex processing stays in software unless the HAL reports hardware transform and lighting.
  DWORD behaviour = D3DCREATE_SOFTWARE_VERTEXPROCESSING;
  if (SUCCEEDED(g_pD3D->GetDeviceCaps(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, &caps)) &&
      (caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT))
    behaviour = D3DCREATE_HARDWARE_VERTEXPROCESSING;

  D3DPRESENT_PARAMETERS d3dpp;
  // Zeroed width and height make a windowed device take the window's client area, and
  // D3DFMT_UNKNOWN takes the desktop's format.
  ZeroMemory(&d3dpp, sizeof(d3dpp));
  d3dpp.Windowed = TRUE;
  d3dpp.SwapEffect = D3DSWAPEFFECT_DISCARD;
  d3dpp.BackBufferFormat = D3DFMT_UNKNOWN;
  // The device creates a 16-bit depth buffer with itself, and D3DRS_ZENABLE below turns on testing
  // against it.
  d3dpp.EnableAutoDepthStencil = TRUE;
  d3dpp.AutoDepthStencilFormat = D3DFMT_D16;
  // Present does not wait for the vertical retrace.
  d3dpp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
  if (FAILED(
          g_pD3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, hWnd, behaviour, &d3dpp, &g_pd3dDevice)))
    return E_FAIL;
  // With culling off, the triangle shows whatever its winding. With lighting off, the vertex
  // colours are drawn as given.
  g_pd3dDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  g_pd3dDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
  g_pd3dDevice->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
  return S_OK;
}

HRESULT InitGeometry() {
  // Red, blue and white corners; D3DCOLOR_ARGB with alpha 0xff gives the same opaque form as
  // D3DCOLOR_XRGB.
  CUSTOMVERTEX vertices[] = {
      {-1.0f, -1.0f, 0.0f, D3DCOLOR_XRGB(255, 0, 0)},
      {1.0f, -1.0f, 0.0f, D3DCOLOR_ARGB(0xff, 0, 0, 255)},
      {0.0f, 1.0f, 0.0f, 0xffffffff},
  };
  // This FVF must match the one set by SetFVF in Render.
  if (FAILED(g_pd3dDevice->CreateVertexBuffer(3 * sizeof(CUSTOMVERTEX), 0, D3DFVF_CUSTOMVERTEX,
                                              D3DPOOL_DEFAULT, &g_pVB, NULL)))
    return E_FAIL;
  VOID *pVertices;
  // Locks exactly the bytes that are copied in.
  if (FAILED(g_pVB->Lock(0, sizeof(vertices), (void **)&pVertices, 0))) return E_FAIL;
  memcpy(pVertices, vertices, sizeof(vertices));
  g_pVB->Unlock();

  const WORD indices[] = {0, 1, 2};
  // 16-bit indices, to match WORD.
  if (FAILED(g_pd3dDevice->CreateIndexBuffer(sizeof(indices), D3DUSAGE_WRITEONLY, D3DFMT_INDEX16,
                                             D3DPOOL_MANAGED, &g_pIB, NULL)))
    return E_FAIL;
  VOID *pIndices;
  // A size of 0 locks the whole buffer.
  if (FAILED(g_pIB->Lock(0, 0, &pIndices, 0))) return E_FAIL;
  CopyMemory(pIndices, indices, sizeof(indices));
  g_pIB->Unlock();
  return S_OK;
}

HRESULT InitShader() {
  LPD3DXBUFFER pCode = NULL, pErrors = NULL;
  // The path is relative to the working directory. The entry point is Main and the target is
  // vertex shader model 2.0. The constant table is kept for SetupMatrices.
  HRESULT hr = D3DXCompileShaderFromFile(L"hlsl\\tutorial.vsh", NULL, NULL, "Main", "vs_2_0", 0, &pCode,
                                         &pErrors, &g_pConstants);
  // Compile messages can come with a success as well, so the buffer is released whenever it
  // exists, before hr is checked.
  if (pErrors) {
    const char *text = (const char *)pErrors->GetBufferPointer();
    char *copy = (char *)malloc(strlen(text) + 1);
    if (copy) {
      strcpy(copy, text);
      free(copy);
    }
    SAFE_RELEASE(pErrors);
  }
  if (FAILED(hr)) return hr;
  // pCode exists only on success, which the return above ensures. It is released after the shader
  // is created, whatever the result.
  hr = g_pd3dDevice->CreateVertexShader((DWORD *)pCode->GetBufferPointer(), &g_pVS);
  pCode->Release();
  return hr;
}

VOID SetupMatrices() {
  D3DXMATRIX matWorld, matView, matProj, matWorldViewProj;
  D3DXMatrixRotationY(&matWorld, D3DXToRadian(30.0f));
  D3DXVECTOR3 vEyePt(0.0f, 3.0f, 5.0f);
  D3DXVECTOR3 vLookatPt(0.0f, 0.0f, 0.0f);
  D3DXVECTOR3 vUpVec(0.0f, 1.0f, 0.0f);
  // Camera at (0, 3, 5) looking at the origin, with +y up, in right-handed coordinates.
  D3DXMatrixLookAtRH(&matView, &vEyePt, &vLookatPt, &vUpVec);
  // 45-degree vertical field of view, aspect ratio 1.0, near plane 1 and far plane 100.
  D3DXMatrixPerspectiveFovRH(&matProj, D3DX_PI / 4, 1.0f, 1.0f, 100.0f);
  g_pd3dDevice->SetTransform(D3DTS_WORLD, &matWorld);
  g_pd3dDevice->SetTransform(D3DTS_VIEW, &matView);
  g_pd3dDevice->SetTransform(D3DTS_PROJECTION, &matProj);
  // D3DX matrices act on row vectors, so the world matrix comes first in the product.
  matWorldViewProj = matWorld * matView * matProj;
  // The matrix is set only when the compile produced a constant table.
  if (g_pConstants) g_pConstants->SetMatrix(g_pd3dDevice, "matWorldViewProj", &matWorldViewProj);
}

VOID Render() {
  g_pd3dDevice->Clear(0, NULL, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_XRGB(0, 0, 255), 1.0f, 0);
  if (SUCCEEDED(g_pd3dDevice->BeginScene())) {
    SetupMatrices();
    g_pd3dDevice->SetStreamSource(0, g_pVB, 0, sizeof(CUSTOMVERTEX));
    g_pd3dDevice->SetFVF(D3DFVF_CUSTOMVERTEX);
    g_pd3dDevice->SetIndices(g_pIB);
    // Base vertex 0, lowest index 0, 3 vertices used, starting at index 0, one triangle.
    g_pd3dDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 3, 0, 1);
    g_pd3dDevice->EndScene();
  }
  // Present runs even when BeginScene failed.
  g_pd3dDevice->Present(NULL, NULL, NULL, NULL);
}

VOID SaveScreenshot() {
  LPDIRECT3DSURFACE9 pBackBuffer = NULL;
  if (SUCCEEDED(g_pd3dDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &pBackBuffer))) {
    // The NULL palette and NULL rectangle save the whole back buffer, into the working directory.
    D3DXSaveSurfaceToFile(L"screenshot.png", D3DXIFF_PNG, pBackBuffer, NULL, NULL);
    pBackBuffer->Release();
  }
}

// Objects made by the device are released before the device, and the device before the Direct3D
// object.
VOID Cleanup() {
  SAFE_RELEASE(g_pConstants);
  SAFE_RELEASE(g_pVS);
  SAFE_RELEASE(g_pIB);
  SAFE_RELEASE(g_pVB);
  SAFE_RELEASE(g_pd3dDevice);
  SAFE_RELEASE(g_pD3D);
}

LRESULT WINAPI MsgProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_DESTROY:
      Cleanup();
      PostQuitMessage(0);
      return 0;
    case WM_KEYUP:
      // F12 saves a picture when the key is released.
      if (LOWORD(wParam) == VK_F12) SaveScreenshot();
      break;
    case WM_SIZE:
      // A minimised window reports a zero width or height; such WM_SIZE messages return without
      // reaching DefWindowProc.
      if (HIWORD(lParam) == 0 || LOWORD(lParam) == 0) return 0;
      break;
  }
  return DefWindowProc(hWnd, msg, wParam, lParam);
}

INT_PTR CALLBACK DialogProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  UNREFERENCED_PARAMETER(lParam);
  if (msg == WM_INITDIALOG) {
    // Gives the trackbar with control ID 1001 a range of 1 to 100, redrawing it (TRUE). MAKELONG
    // puts the minimum in the low word and the maximum in the high word.
    SendDlgItemMessage(hDlg, 1001, TBM_SETRANGE, TRUE, MAKELONG(1, 100));
    // Returning TRUE from WM_INITDIALOG lets the system set the default focus.
    return TRUE;
  }
  if (msg == WM_COMMAND && LOWORD(wParam) == IDCANCEL) {
    DestroyWindow(hDlg);
    return TRUE;
  }
  // FALSE leaves every other message to the dialog's default handling.
  return FALSE;
}

INT WINAPI WinMain(HINSTANCE hInst, HINSTANCE hPrevInstance, LPSTR lpCmdLine, INT nCmdShow) {
  UNREFERENCED_PARAMETER(hPrevInstance);
  UNREFERENCED_PARAMETER(lpCmdLine);
  INITCOMMONCONTROLSEX icc;
  ZeroMemory(&icc, sizeof(icc));
  icc.dwSize = sizeof(icc);
  // The bar classes include the trackbar that the dialog uses.
  icc.dwICC = ICC_BAR_CLASSES;
  InitCommonControlsEx(&icc);

  // Fields in WNDCLASSEX order: size, style, procedure, class and window extra bytes, instance,
  // icon, cursor, brush, menu, class name and small icon.
  WNDCLASSEX wc = {sizeof(WNDCLASSEX),    CS_CLASSDC, MsgProc, 0L,   0L,
                   GetModuleHandle(NULL), NULL,       NULL,    NULL, NULL,
                   L"D3D Tutorial",       NULL};
  wc.hCursor = LoadCursor(NULL, IDC_ARROW);
  wc.hIcon = LoadIcon(NULL, IDI_APPLICATION);
  // System colour brushes are given as the colour index + 1.
  wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
  RegisterClassEx(&wc);
  HWND hWnd = CreateWindow(L"D3D Tutorial", g_szTitle, WS_OVERLAPPEDWINDOW, 100, 100, 300, 300, NULL, NULL,
                           wc.hInstance, NULL);
  if (!hWnd) {
    MessageBox(NULL, L"Could not create the window", L"Tutorial.exe", MB_OK | MB_ICONEXCLAMATION);
    return 0;
  }
  // hDlg is NULL if resource 101 is not in the module; it is only stored below.
  HWND hDlg = CreateDialog(hInst, MAKEINTRESOURCE(101), hWnd, DialogProc);
  // GetBValue reads bits 16 to 23, which in a D3DCOLOR hold red, so this gives RGB(0, 0, 0).
  COLORREF background = RGB(0, 0, GetBValue(D3DCOLOR_XRGB(0, 0, 255)));
  UNREFERENCED_PARAMETER(background);

  LARGE_INTEGER frequency, start;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&start);
  SetWindowLongPtr(hWnd, GWLP_USERDATA, (LONG_PTR)hDlg);

  // A failed shader compile does not stop the loop; the device and geometry must succeed.
  if (SUCCEEDED(InitD3D(hWnd)) && SUCCEEDED(InitGeometry())) {
    InitShader();
    ShowWindow(hWnd, nCmdShow);
    UpdateWindow(hWnd);
    MSG msg;
    ZeroMemory(&msg, sizeof(msg));
    // The loop ends when the WM_QUIT posted on WM_DESTROY is taken from the queue.
    while (msg.message != WM_QUIT) {
      // PeekMessage, unlike GetMessage, returns at once, so a frame is rendered whenever the queue
      // is empty.
      if (PeekMessage(&msg, NULL, 0U, 0U, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
      } else {
        Render();
      }
    }
  }
  // The memory macros run on rc one after another, each overwriting the last result, and no value
  // is used.
  RECT rc;
  GetClientRect(hWnd, &rc);
  FillMemory(&rc, sizeof(rc), 0);
  MoveMemory(&rc.left, &rc.top, sizeof(LONG));
  SecureZeroMemory(&rc, sizeof(rc));
  static_assert(ARRAYSIZE(g_szTitle) == MAX_PATH, "ARRAYSIZE counts elements");
  wchar_t title[ARRAYSIZE(g_szTitle)];
  wcscpy(title, g_szTitle);
  UnregisterClass(L"D3D Tutorial", wc.hInstance);
  // g_szTitle holds 12 characters, so the exit code is 0 while the title is unchanged.
  return (INT)wcslen(title) - 12;
}
