/*
 * Stores weak references to a registrator and a callback, and turns them into handles on request;
 * the creator itself keeps neither party alive.
 */
#include "TPureCallbackHandleCreator.h"

#include "PureGlobals.h"

TPureCallbackHandleCreator::TPureCallbackHandleCreator(const YPureCallbackRegistrator& registrator,
                                                       const YPureObject& callback)
    : fRegistrator(WeakReferenceOf(registrator))
    , fCallback(WeakReferenceOf(callback)) {}

YPureCallbackHandle TPureCallbackHandleCreator::Handle() const {
    return PureNew<TPureCallbackHandle>(fRegistrator, fCallback);
}
