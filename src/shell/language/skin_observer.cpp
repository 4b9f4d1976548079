/*
 * Keeps one mutex-guarded list of receiver pointers for the process and calls Receive with the
 * lock released, so a receiver may add or remove receivers, or broadcast again, without a
 * deadlock.
 */
#include "shell/language/skin_observer.h"

#include <algorithm>

namespace zova::shell {

ObserverImpl& ObserverImpl::Instance() {
  static ObserverImpl* observer = new ObserverImpl;  // lives until the process ends
  return *observer;
}

void ObserverImpl::AddReceiver(ReceiverImpl* receiver) {
  // Null is ignored and a pointer already in the list is not added again, so one broadcast calls a
  // receiver at most once.
  if (!receiver) return;
  std::lock_guard<std::mutex> lock(mutex_);
  if (std::find(receivers_.begin(), receivers_.end(), receiver) == receivers_.end())
    receivers_.push_back(receiver);
}

void ObserverImpl::RemoveReceiver(ReceiverImpl* receiver) {
  std::lock_guard<std::mutex> lock(mutex_);
  receivers_.erase(std::remove(receivers_.begin(), receivers_.end(), receiver), receivers_.end());
}

void ObserverImpl::Broadcast(const SkinChangedParam& param) {
  std::vector<ReceiverImpl*> copy;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Iterating over a copy keeps the loop valid when the list changes meanwhile; a receiver added
    // now hears the next broadcast.
    copy = receivers_;
  }
  for (ReceiverImpl* receiver : copy) {
    // A receiver removed by an earlier one in this broadcast is skipped.
    bool still = false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      still = std::find(receivers_.begin(), receivers_.end(), receiver) != receivers_.end();
    }
    if (still) receiver->Receive(param);
  }
}

std::size_t ObserverImpl::ReceiverCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return receivers_.size();
}

}  // namespace zova::shell
