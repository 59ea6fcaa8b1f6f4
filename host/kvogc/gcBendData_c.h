#pragma once
// The kernel's record of one bend of a sheet-metal body: the bend it stands
// for, its angle and radius (its first two doubles) and the offset of its
// bend line after them, the bend sense, the skip mark and the kernel type.

#include "kvogc_api.h"

class CObject;

class KVOGC_API gcBendData_c {
public:
    // How the kernel made or found the bend. A cylindrical bend's flat width
    // between its tangent lines is the whole allowance.
    enum type_e { formedBend = 0, cylindricalBend = 1, lineBend = 2 };

    gcBendData_c() = default;
    explicit gcBendData_c(type_e type) : m_type(type) {}
    virtual ~gcBendData_c();
    gcBendData_c(const gcBendData_c&) = delete;
    gcBendData_c& operator=(const gcBendData_c&) = delete;

    // The bend (a feature of the sheet-metal library) this record stands for.
    void setUnBendData(CObject* bend) { m_bend = bend; }
    CObject* getUnBendData() const { return m_bend; }

    double getAngle() const { return m_angle; }
    void setAngle(double a) { m_angle = a; }
    double getRadius() const { return m_radius; }
    void setRadius(double r) { m_radius = r; }
    double getLineOffset() const { return m_lineOffset; }
    void setLineOffset(double d) { m_lineOffset = d; }
    short getSense() const { return m_sense; }
    void setSense(short s) { m_sense = s; }
    int getSkipMark() const { return m_skip; }
    void setSkipMark(int s) { m_skip = s; }
    type_e getType() const { return m_type; }

private:
    double m_angle = 0.0;
    double m_radius = 0.0;
    double m_lineOffset = 0.0;
    short m_sense = 1;
    int m_skip = 0;
    type_e m_type = cylindricalBend;
    CObject* m_bend = nullptr;
};
