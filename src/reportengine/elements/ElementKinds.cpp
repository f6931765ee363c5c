#include "reportengine/elements/ElementKinds.h"

#include <stdexcept>

namespace report {

const std::vector<ElementKindInfo> &elementKinds()
{
    static const std::vector<ElementKindInfo> kinds = {textElementKind(),  lineElementKind(), rectElementKind(),
                                                       imageElementKind(), itfElementKind(),  qrElementKind()};
    return kinds;
}

const ElementKindInfo &elementKindInfo(ElementKind kind)
{
    for (const ElementKindInfo &k : elementKinds())
        if (k.kind == kind) return k;
    throw std::logic_error("element kind without an entry in elementKinds()");
}

const ElementKindInfo *elementKindByTag(const QString &tag)
{
    for (const ElementKindInfo &k : elementKinds())
        if (k.tag == tag) return &k;
    return nullptr;
}

} // namespace report
