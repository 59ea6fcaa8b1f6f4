/*
 * Backs the arrays' serialization and the list body. Loading an array clears it, checks the stored
 * count against the bytes left, then appends one element at a time, so a read that fails midway
 * leaves the elements read so far. The lists work on untyped nodes whose address doubles as the
 * POSITION, with null past either end; removal frees the node and leaves its item alone.
 */
#include "afx_coll.h"

#include "afx_archive.h"

#include <stdexcept>

void AfxThrowInvalidIndex()
{
    throw std::out_of_range("collection index out of range");
}

CPtrArray::~CPtrArray() = default;
CObArray::~CObArray() = default;

namespace {
// A count read from a file: every element takes at least `element_bytes`, so a
// count the bytes left cannot hold is a file cut short (or corrupt).
DWORD read_count(CArchive& ar, ULONGLONG element_bytes)
{
    DWORD n;
    ar >> n;
    // With 10 bytes left and 4-byte elements the quotient is 2, so a count of 3 raises before the
    // caller's loop adds anything.
    if (n > ar.GetBytesLeft() / element_bytes)
        AfxThrowArchiveException(CArchiveException::endOfFile);
    return n;
}
}  // namespace

void CObArray::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << static_cast<DWORD>(GetSize());
        for (int i = 0; i < GetSize(); ++i)
            ar.WriteObject(GetAt(i));
        return;
    }
    RemoveAll();
    // 4 is the least an element takes: a null object is its tag dword alone.
    const DWORD n = read_count(ar, 4);
    for (DWORD i = 0; i < n; ++i)
        Add(ar.ReadObject(nullptr));
}

void CUIntArray::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << static_cast<DWORD>(m_items.size());
        for (UINT v : m_items)
            ar << static_cast<DWORD>(v);
        return;
    }
    m_items.clear();
    const DWORD n = read_count(ar, 4);
    for (DWORD i = 0; i < n; ++i) {
        DWORD v;
        ar >> v;
        m_items.push_back(v);
    }
}

struct afx_list_body::node {
    void* item;
    node* prev;
    node* next;
};

namespace {
template <class N>
POSITION as_position(N* n)
{
    return reinterpret_cast<POSITION>(n);
}
}  // namespace

CObList::~CObList() = default;
CPtrList::~CPtrList() = default;

afx_list_body::~afx_list_body()
{
    remove_all();
}

POSITION afx_list_body::add_head(void* p)
{
    node* n = new node{p, nullptr, m_head};
    (m_head ? m_head->prev : m_tail) = n;
    m_head = n;
    ++m_count;
    return as_position(n);
}

POSITION afx_list_body::add_tail(void* p)
{
    node* n = new node{p, m_tail, nullptr};
    (m_tail ? m_tail->next : m_head) = n;
    m_tail = n;
    ++m_count;
    return as_position(n);
}

POSITION afx_list_body::head_position() const
{
    return as_position(m_head);
}

POSITION afx_list_body::tail_position() const
{
    return as_position(m_tail);
}

// `pos` is dereferenced unchecked, so it must not be null. It has already moved on at return, so
// the node just visited may then be removed.
void* afx_list_body::next(POSITION& pos) const
{
    node* n = reinterpret_cast<node*>(pos);
    pos = as_position(n->next);
    return n->item;
}

void* afx_list_body::prev(POSITION& pos) const
{
    node* n = reinterpret_cast<node*>(pos);
    pos = as_position(n->prev);
    return n->item;
}

void* afx_list_body::at(POSITION pos) const
{
    return reinterpret_cast<node*>(pos)->item;
}

void* afx_list_body::head() const
{
    if (!m_head)
        AfxThrowInvalidIndex();
    return m_head->item;
}

void* afx_list_body::tail() const
{
    if (!m_tail)
        AfxThrowInvalidIndex();
    return m_tail->item;
}

// The search starts past `after`, so passing back a found position yields the next duplicate.
POSITION afx_list_body::find(const void* p, POSITION after) const
{
    for (node* n = after ? reinterpret_cast<node*>(after)->next : m_head; n; n = n->next)
        if (n->item == p)
            return as_position(n);
    return nullptr;
}

// For a sole node both m_head and m_tail become null. Positions of other nodes stay valid.
void afx_list_body::remove_at(POSITION pos)
{
    node* n = reinterpret_cast<node*>(pos);
    (n->prev ? n->prev->next : m_head) = n->next;
    (n->next ? n->next->prev : m_tail) = n->prev;
    delete n;
    --m_count;
}

void afx_list_body::remove_all()
{
    for (node* n = m_head; n;) {
        node* next = n->next;
        delete n;
        n = next;
    }
    m_head = m_tail = nullptr;
    m_count = 0;
}
