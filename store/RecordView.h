/*
 * Wraps a vector of owning pointers so callers can iterate, count and index the records as const
 * T& without ever reaching the unique_ptr or the vector. The Iterator is the vector's
 * const_iterator with one extra dereference, so it keeps random-access arithmetic and ordering.
 * The view stores only the list's address, so its size and elements are always those of the list
 * at the time of the call.
 */
#pragma once
#include <cstddef>
#include <iterator>
#include <memory>
#include <vector>

// A read-only view of a list of owned records, in the list's order: what
// the store lends its callers to iterate, count and index without a way to
// change a record or the list. Valid until the list next changes.
template <class T>
class CRecordView {
public:
    using List = std::vector<std::unique_ptr<T>>;

    class Iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = const T*;
        using reference = const T&;

        Iterator() = default;
        explicit Iterator(typename List::const_iterator at) : m_at(at) {}
        // The first * yields the unique_ptr and the second yields the record, so only a const
        // reference leaves the view.
        reference operator*() const { return **m_at; }
        pointer operator->() const { return m_at->get(); }
        // m_at[n] is the n-th owning pointer from here; n must stay within the list.
        reference operator[](difference_type n) const { return *m_at[n]; }
        Iterator& operator++() { return ++m_at, *this; }
        Iterator operator++(int) { return Iterator(m_at++); }
        Iterator& operator--() { return --m_at, *this; }
        Iterator operator--(int) { return Iterator(m_at--); }
        Iterator& operator+=(difference_type n) { return m_at += n, *this; }
        Iterator& operator-=(difference_type n) { return m_at -= n, *this; }
        friend Iterator operator+(Iterator it, difference_type n) { return it += n; }
        friend Iterator operator+(difference_type n, Iterator it) { return it += n; }
        friend Iterator operator-(Iterator it, difference_type n) { return it -= n; }
        // Meaningful only between two iterators of the same list.
        friend difference_type operator-(const Iterator& a, const Iterator& b) { return a.m_at - b.m_at; }
        friend bool operator==(const Iterator& a, const Iterator& b) { return a.m_at == b.m_at; }
        friend auto operator<=>(const Iterator& a, const Iterator& b) { return a.m_at <=> b.m_at; }

    private:
        typename List::const_iterator m_at{};
    };

    // Keeps the list's address, not a copy: the list must outlive the view, and a temporary list
    // would leave it dangling.
    explicit CRecordView(const List& list) : m_list(&list) {}
    Iterator begin() const { return Iterator(m_list->begin()); }
    Iterator end() const { return Iterator(m_list->end()); }
    size_t size() const { return m_list->size(); }
    bool empty() const { return m_list->empty(); }
    // Unchecked like vector's operator[]; front and back need a non-empty list.
    const T& operator[](size_t i) const { return *(*m_list)[i]; }
    const T& front() const { return *m_list->front(); }
    const T& back() const { return *m_list->back(); }

private:
    const List* m_list;
};
