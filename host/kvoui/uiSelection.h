#pragma once
// The host's selection: selected objects (faces of the part, features) in the
// order selected, asked for by request.

#include "afx.h"
#include "kvoui_api.h"

#include <memory>
#include <vector>

class moCompFace_c;
class moComponent_c;

enum uoSelType_e { uo_GenSelANY = 0, uo_GenSelFACES = 1, uo_GenSelFEATURES = 2 };

class KVOUI_API uoSelRequest_c {
public:
    explicit uoSelRequest_c(int type) : m_type(type) {}
    int type() const { return m_type; }

private:
    int m_type;
};

class KVOUI_API uoSelectedObj_c : public CObject {
    DECLARE_DYNAMIC(uoSelectedObj_c)
public:
    virtual int selType() const { return uo_GenSelANY; }
    // Whether the object lies in the document's edit target; the context is accepted and unused.
    virtual int isInEditTarget(void*) const { return m_inTarget; }
    void setInEditTarget(int on) { m_inTarget = on; }
    // A new face reference for a plane the object gives (null when it gives none); the caller deletes it.
    virtual moCompFace_c* makePlaneRef(int) const { return nullptr; }

private:
    int m_inTarget = 1;
};

// A selected face: a reference to it in a component.
class KVOUI_API uoSelFace_c : public uoSelectedObj_c {
    DECLARE_DYNAMIC(uoSelFace_c)
public:
    // Takes the reference (owned).
    explicit uoSelFace_c(moCompFace_c* face);
    ~uoSelFace_c() override;
    int selType() const override { return uo_GenSelFACES; }
    moCompFace_c* getFace() const { return m_face; }
    moCompFace_c* makePlaneRef(int) const override;

private:
    moCompFace_c* m_face;
};

class KVOUI_API uiSelectionMan_c {
public:
    // Adds an object (owned) as the last selected.
    void submit(uoSelectedObj_c* object);
    void clear() { m_objects.clear(); }
    // The last selected object the request asks for (any without one); the filter is accepted and unused.
    uoSelectedObj_c* getLastSelectedObj(const uoSelRequest_c* request, void* filter) const;
    int getAllSelectedObj(std::vector<uoSelectedObj_c*>& list) const;

private:
    std::vector<std::unique_ptr<uoSelectedObj_c>> m_objects;
};
