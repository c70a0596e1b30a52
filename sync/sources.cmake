# Taking in the conflict copies synchronising tools leave in a store.
list(APPEND QN_CORE_SOURCES
  sync/ConflictMerge.cpp
  sync/PageConflicts.cpp
)
