#pragma once

#include "TPureObject.h"

// How a storable object lays out its content for a writer: a single value, a flat or a named
// record, a keyed or a sequential collection.
enum TPureStorableKind { skScalar, skFlat, skNamed, skKeyed, skSequential };

// An object that declares how it would be stored. The configuration file is written by other
// means, so no writer or reader exists: containers only report their kind.
class TPureStorable : public virtual TPureObject {
public:
    [[nodiscard]] virtual TPureStorableKind StorableKind() const = 0;
};

using YPureStorable = TRef<TPureStorable>;
