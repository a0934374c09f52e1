#pragma once
// TObject, the root of our window objects, and TNotifyEvent, the shape of every event handler.
#include <functional>

namespace ui {

class TObject {
 public:
  virtual ~TObject() = default;
};

// A handler: one argument, the object whose event is raised; no result.
using TNotifyEvent = std::function<void(TObject* Sender)>;

}  // namespace ui
