/*
 * Implements a host application, its document and its view as reference-counted objects that log
 * each interface call before checking arguments. An add-in goes from application to active
 * document to view, and each getter hands out a new reference. The view copies pixels from its
 * window's client area, either whole or in bands, where GetImageInfo comes first and band 0 fixes
 * the offset of later bands. The application also publishes itself and two ProgIDs through the
 * registry.
 */
#include "kvo_host_objects.h"

#include <algorithm>
#include <cstring>

namespace {

// Rows are padded to a multiple of four bytes: a width of 5 needs 15 bytes and takes 16.
size_t row_bytes_24(int width)
{
    return ((static_cast<size_t>(width) * 24 + 31) / 32) * 4;
}

// The new object starts with one reference, which passes to the caller. A document created this
// way has no view, so its get_ActiveView fails.
IUnknown* make_part_document()
{
    return static_cast<IKvoDocument*>(new KvoHostDocument(nullptr));
}

IUnknown* make_application()
{
    return static_cast<IKvoMain*>(new KvoHostApplication);
}

}  // namespace

KvoHostView::KvoHostView(HWND window) : m_window(window)
{
}

KvoHostView::~KvoHostView()
{
    DestroyWindow(m_window);
}

BITMAPINFOHEADER KvoHostView::header(int height) const
{
    RECT client{};
    GetClientRect(m_window, &client);
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = client.right;
    // A positive height marks the rows as bottom-up, matching what rows() delivers.
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = 24;
    h.biCompression = BI_RGB;
    h.biSizeImage = static_cast<DWORD>(row_bytes_24(client.right) * static_cast<size_t>(std::max(height, 0)));
    return h;
}

BYTE* KvoHostView::rows(int first, int count) const
{
    RECT client{};
    GetClientRect(m_window, &client);
    BYTE* out = AllocateImageRows(row_bytes_24(client.right) * static_cast<size_t>(count));
    GetWindowRows(m_window, first, count, out);
    return out;
}

HRESULT KvoHostView::get_Window(HWND* window)
{
    calls.push_back("get_Window");
    if (!window)
        return E_POINTER;
    *window = m_window;
    return S_OK;
}

HRESULT KvoHostView::GetImage(KvoImageRecord** image)
{
    calls.push_back("GetImage");
    if (!image)
        return E_POINTER;
    *image = nullptr;
    // Success with a null image is a valid answer, so callers must test the pointer as well as the
    // result.
    if (!wholeImage)
        return S_OK;
    RECT client{};
    GetClientRect(m_window, &client);
    auto* record = new KvoImageRecord{};
    record->header = header(client.bottom);
    record->bits = rows(0, client.bottom);
    *image = record;
    return S_OK;
}

HRESULT KvoHostView::GetImageInfo(KvoImageRecord* info)
{
    calls.push_back("GetImageInfo");
    if (!info)
        return E_POINTER;
    RECT client{};
    GetClientRect(m_window, &client);
    std::memset(info, 0, sizeof *info);
    info->bandFlag = banded ? 1 : 0;
    info->header = header(client.bottom);
    info->header.biXPelsPerMeter = resolution;
    // Starts a new transfer by forgetting the band size of the previous one.
    m_bandRows = 0;
    return S_OK;
}

HRESULT KvoHostView::GetImageBand(KvoImageRecord* band, int rowCount, int index)
{
    calls.push_back("GetImageBand " + std::to_string(index) + " " + std::to_string(rowCount));
    if (!band || rowCount <= 0 || index < 0)
        return E_POINTER;
    // The default failBand of -1 never matches, since negative indexes were rejected above.
    if (index == failBand)
        return E_FAIL;
    if (index == 0)
        m_bandRows = rowCount;
    RECT client{};
    GetClientRect(m_window, &client);
    // Offsets use band 0's row count, not the current request, so a shorter last request still
    // starts in the right place. With 100 rows and bands of 40, band 2 starts at 80 and is cut to
    // 20 rows, while band 3 would start at 120 and fails.
    int first = index * m_bandRows;
    if (first >= client.bottom)
        return E_FAIL;
    rowCount = std::min(rowCount, static_cast<int>(client.bottom) - first);
    band->header = header(rowCount);
    band->bits = rows(first, rowCount);
    return S_OK;
}

KvoHostDocument::KvoHostDocument(KvoHostView* view) : m_view(view)
{
    if (m_view)
        m_view->AddRef();
}

KvoHostDocument::~KvoHostDocument()
{
    if (m_view)
        m_view->Release();
}

HRESULT KvoHostDocument::get_ActiveView(IKvoView** view)
{
    calls.push_back("get_ActiveView");
    if (!view)
        return E_POINTER;
    *view = m_view;
    if (!m_view)
        return E_FAIL;
    m_view->AddRef();
    return S_OK;
}

HRESULT KvoHostDocument::ImageSaved()
{
    calls.push_back("ImageSaved");
    ++imageSavedCalls;
    return S_OK;
}

// Copies the pixels, so the caller keeps ownership of its bitmap and may free it after the call. A
// refused image leaves the earlier one in place.
HRESULT KvoHostDocument::SetImage(BITMAP* received)
{
    calls.push_back("SetImage");
    if (!received)
        return E_POINTER;
    if (refuseImage)
        return E_FAIL;
    image = *received;
    // The row size is computed from width and depth, rounded up to 32 bits: 10 pixels at 1 bit
    // take 4 bytes. The caller's rows must have this padding, as bmWidthBytes is not consulted.
    size_t stride = ((static_cast<size_t>(std::max<LONG>(received->bmWidth, 0)) * received->bmBitsPixel + 31) / 32) * 4;
    size_t size = stride * static_cast<size_t>(std::max<LONG>(received->bmHeight, 0));
    const auto* bits = static_cast<const BYTE*>(received->bmBits);
    imageBits.assign(bits, bits ? bits + size : bits);
    // Points the stored bitmap at the document's own copy, which stays valid until imageBits next
    // changes.
    image.bmBits = imageBits.empty() ? nullptr : imageBits.data();
    return S_OK;
}

HRESULT KvoHostDocument::SetImagePath(BSTR path)
{
    calls.push_back("SetImagePath");
    imagePath = KvoTextFromOle(path);
    return S_OK;
}

KvoHostApplication::~KvoHostApplication()
{
    if (m_document)
        m_document->Release();
}

HRESULT KvoHostApplication::get_ActiveDocument(IKvoDocument** document)
{
    calls.push_back("get_ActiveDocument");
    if (!document)
        return E_POINTER;
    *document = m_document;
    if (!m_document)
        return E_FAIL;
    m_document->AddRef();
    return S_OK;
}

HRESULT KvoHostApplication::get_Revision(int* value)
{
    calls.push_back("get_Revision");
    if (!value)
        return E_POINTER;
    if (revision)
        *value = *revision;
    return S_OK;
}

HRESULT KvoHostApplication::RegisterFileSaveType(BSTR callback, BSTR filter, int flag, VARIANT_BOOL* done)
{
    calls.push_back("RegisterFileSaveType");
    // Both texts are converted into owned strings, so the caller may free its BSTRs straight away.
    fileTypes.push_back({true, KvoTextFromOle(callback), KvoTextFromOle(filter), flag});
    if (done)
        *done = VARIANT_TRUE;
    return S_OK;
}

HRESULT KvoHostApplication::RegisterFileOpenType(BSTR callback, BSTR filter, VARIANT_BOOL* done)
{
    calls.push_back("RegisterFileOpenType");
    fileTypes.push_back({false, KvoTextFromOle(callback), KvoTextFromOle(filter), 0});
    if (done)
        *done = VARIANT_TRUE;
    return S_OK;
}

void KvoHostApplication::setActiveDocument(KvoHostDocument* document)
{
    // The new reference is taken before the old one is dropped; otherwise setting the same
    // document again could destroy it when this is its only reference.
    if (document)
        document->AddRef();
    if (m_document)
        m_document->Release();
    m_document = document;
}

HRESULT KvoHostApplication::registerRunning()
{
    KvoRegisterProgID(u"KvoMain.Application", CLSID_KvoMainApplication, make_application);
    KvoRegisterProgID(u"KvoPart.Document", CLSID_KvoPartDocument, make_part_document);
    // A nonzero cookie means the object is already in the table. A repeated call refreshes the
    // ProgIDs but adds no second entry.
    if (m_cookie)
        return S_OK;
    // The table takes a reference on this object, so it stays alive until revokeRunning even if
    // its creator releases it.
    return RegisterActiveObject(static_cast<IKvoMain*>(this), CLSID_KvoMainApplication, ACTIVEOBJECT_STRONG,
                                &m_cookie);
}

void KvoHostApplication::revokeRunning()
{
    if (m_cookie) {
        // The cookie is cleared before revoking because the table's reference may be the last one
        // and delete this object. Nothing after the call touches a member.
        DWORD cookie = m_cookie;
        m_cookie = 0;
        RevokeActiveObject(cookie, nullptr);
    }
    KvoRevokeProgID(u"KvoMain.Application");
    KvoRevokeProgID(u"KvoPart.Document");
}
