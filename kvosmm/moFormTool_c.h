#pragma once
// Form tools: `moFormTool_c` refers to the part whose body is the tool and
// marks the tool faces to be opened; `moFormToolInstance_c` presses a tool
// body placed at a point into the sheet: the tool's volume is cut out of the
// sheet and a shell of the tool's shape, of the sheet's thickness, is united
// with it.

#include "mgPoint_c.h"
#include "moFeature_c.h"
#include "kvosmm_api.h"

#include <vector>

class moPart_c;
class moFormTool_c;
class moFormToolInstance_c;

KVOSMM_API CArchive& operator>>(CArchive& ar, moFormTool_c*& tool);
KVOSMM_API CArchive& operator>>(CArchive& ar, moFormToolInstance_c*& instance);

// Kernel tracking ids of the tool's faces while it is applied: faces to open,
// and every other face.
enum : int { sm_track_pierce = 17, sm_track_tool = 1717 };

class KVOSMM_API moFormTool_c : public moBodyFeature_c {
    DECLARE_SERIAL(moFormTool_c)
public:
    // A sub-feature of `parent` (on its model) whose tool is the body of `toolPart`.
    moFormTool_c(moBodyFeature_c* parent, moPart_c* toolPart);
    moFormTool_c() : moBodyFeature_c(nullptr) {}
    KVOSMM_LOCAL moPart_c* getToolPart() const { return m_toolPart; }

    // The tool part's body (null without a part or before it has one).
    gcBody_w* getBody() const;
    // Gives the tracking id 17 to the tool body's faces whose visual value in
    // the tool part is 255; nothing without visual properties or body.
    void markFacesToPierce();

    void getTypeName(CString& text) const override;
    void addParentFeatures(suObList&) override {}
    // Marks itself up to date; the body is left as it comes.
    gcBody_w* iRegenGeom(gcBody_w* body, int, utStatus_c*, int) override;

private:
    moPart_c* m_toolPart = nullptr;
};

class KVOSMM_API moFormToolInstance_c : public moBodyFeature_c {
    DECLARE_SERIAL(moFormToolInstance_c)
public:
    // Takes the tool body (owned) to press at `placement` into a sheet of
    // the given thickness.
    moFormToolInstance_c(moModel_c* model, gcBody_w* toolBody, const mgPoint_c& placement, double thickness);
    moFormToolInstance_c() : moBodyFeature_c(nullptr) {}
    ~moFormToolInstance_c() override;
    moFormToolInstance_c(const moFormToolInstance_c&) = delete;
    moFormToolInstance_c& operator=(const moFormToolInstance_c&) = delete;

    KVOSMM_LOCAL double getThickness() const { return m_thickness; }
    KVOSMM_LOCAL void setThickness(double thickness) { m_thickness = thickness; }
    // The tool as given, never moved.
    KVOSMM_LOCAL gcBody_w* getToolBody() const { return m_toolBody; }
    // The tool placed by the last `placeTool` (null before).
    KVOSMM_LOCAL gcBody_w* getPlacedTool() const { return m_placedTool; }
    KVOSMM_LOCAL const mgPoint_c& getPlacement() const { return m_placement; }
    KVOSMM_LOCAL void setPlacement(const mgPoint_c& p) { m_placement = p; }

    // A copy of the tool body moved from the origin to the placement point
    // becomes the placed tool, with this feature's face ids (the tool body
    // itself stays where it is).
    KVOSMM_LOCAL void placeTool();
    // The placed tool's faces (the tool body's before any placement) get the
    // surface ids of this feature numbered from 1 in body order.
    KVOSMM_LOCAL void assignToolFaceIds();
    // The pieces of the placed tool outside the sheet, each shelled with the
    // feature's thickness leaving open its faces from the sheet and those to
    // pierce, appended to `shells` (the caller's to destroy).
    KVOSMM_LOCAL void makeFormedShells(utStatus_c* status, gcBody_w* sheet, std::vector<gcBody_w*>& shells);

    void getTypeName(CString& text) const override;
    void addParentFeatures(suObList&) override {}
    gcBody_w* iRegenGeom(gcBody_w* body, int, utStatus_c* status, int) override;

private:
    KVOSMM_LOCAL gcBody_w* workingTool() const { return m_placedTool ? m_placedTool : m_toolBody; }
    double m_thickness = 0.0;
    gcBody_w* m_toolBody = nullptr;
    gcBody_w* m_placedTool = nullptr;
    mgPoint_c m_placement;
};
