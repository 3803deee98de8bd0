// Lists the compiler fills and drops within one call (the namespaces in scope of a statement),
// kept for the next call at the same depth, so reading a statement allocates none. A lease takes
// the list of the next depth, empty, and gives it back emptied when it goes; leases nest as the
// calls do.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace Sorvath {

template <typename T>
class ReusedLists {
 public:
  class Lease {
   public:
    explicit Lease(ReusedLists &pool) : m_pool(pool) {
      if (pool.m_nInUse == pool.m_lists.size()) pool.m_lists.push_back(std::make_unique<std::vector<T>>());
      m_pList = pool.m_lists[pool.m_nInUse++].get();
      m_pList->clear();
    }
    Lease(const Lease &) = delete;
    Lease &operator=(const Lease &) = delete;
    ~Lease() {
      m_pList->clear();
      --m_pool.m_nInUse;
    }
    std::vector<T> &List() { return *m_pList; }

   private:
    ReusedLists &m_pool;
    std::vector<T> *m_pList;
  };

 private:
  // Each list on its own, so a list in use stays where it is while deeper ones are added.
  std::vector<std::unique_ptr<std::vector<T>>> m_lists;
  size_t m_nInUse = 0;
};

}  // namespace Sorvath
