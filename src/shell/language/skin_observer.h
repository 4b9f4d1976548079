#pragma once
// The skin observer: a process-wide broadcaster of skin changes to the windows that registered.
// Qt-free; receivers are called on the thread that broadcasts (the user-interface thread).

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace zova::shell {

struct SkinChangedParam {
  bool bColor = false;        // true: a background colour; false: a background image
  std::uint32_t bkcolor = 0;  // ARGB
  std::string bgimage;        // a skin image name or an absolute file path
};

class ReceiverImpl {
 public:
  virtual ~ReceiverImpl() = default;
  virtual void Receive(const SkinChangedParam& param) = 0;
};

class ObserverImpl {
 public:
  static ObserverImpl& Instance();

  void AddReceiver(ReceiverImpl* receiver);
  void RemoveReceiver(ReceiverImpl* receiver);
  // Delivers to every receiver registered when it is called.
  void Broadcast(const SkinChangedParam& param);
  std::size_t ReceiverCount() const;

 private:
  mutable std::mutex mutex_;
  std::vector<ReceiverImpl*> receivers_;
};

}  // namespace zova::shell
