#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace kavri {

// A list with value semantics whose copies share their elements until one of them changes:
// copying costs one reference count, the first write copies the spine (the vector of element
// handles), and only the element that is written is copied. An undo snapshot of a project
// therefore costs what changed, not the whole project.
//
// Equality stops at shared elements: two positions holding the same element are equal without
// comparing it. An element holding a not-a-number double is therefore equal to itself when it
// is shared, although a comparison of two separate copies of it is unequal. Documents cannot
// hold such numbers (the coder refuses them), and snapshot comparison relies on identity.
template <class T>
class CowList {
    using Element = std::shared_ptr<T>;
    using Spine = std::vector<Element>;

public:
    using value_type = T;
    using size_type = std::size_t;
    using difference_type = std::ptrdiff_t;
    using reference = const T&;
    using const_reference = const T&;

    // Random-access iterator over the elements, read only.
    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using iterator_concept = std::random_access_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = const T*;
        using reference = const T&;

        const_iterator() = default;
        reference operator*() const { return **it_; }
        pointer operator->() const { return it_->get(); }
        reference operator[](difference_type n) const { return *it_[n]; }
        const_iterator& operator++() { ++it_; return *this; }
        const_iterator operator++(int) { auto old = *this; ++it_; return old; }
        const_iterator& operator--() { --it_; return *this; }
        const_iterator operator--(int) { auto old = *this; --it_; return old; }
        const_iterator& operator+=(difference_type n) { it_ += n; return *this; }
        const_iterator& operator-=(difference_type n) { it_ -= n; return *this; }
        friend const_iterator operator+(const_iterator i, difference_type n) { return i += n; }
        friend const_iterator operator+(difference_type n, const_iterator i) { return i += n; }
        friend const_iterator operator-(const_iterator i, difference_type n) { return i -= n; }
        friend difference_type operator-(const const_iterator& a, const const_iterator& b) { return a.it_ - b.it_; }
        friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.it_ == b.it_; }
        friend auto operator<=>(const const_iterator& a, const const_iterator& b) { return a.it_ <=> b.it_; }

    private:
        friend class CowList;
        explicit const_iterator(typename Spine::const_iterator it) : it_(it) {}
        typename Spine::const_iterator it_{};
    };
    using iterator = const_iterator;

    CowList() = default;
    CowList(std::initializer_list<T> values) { assign(values.begin(), values.end()); }
    CowList(const std::vector<T>& values) { assign(values.begin(), values.end()); }
    template <std::input_iterator It>
    CowList(It first, It last) { assign(first, last); }

    size_type size() const { return spine_ ? spine_->size() : 0; }
    bool empty() const { return size() == 0; }

    const T& operator[](size_type i) const { return *(*spine_)[i]; }
    const T& at(size_type i) const {
        if (i >= size()) throw std::out_of_range("CowList::at");
        return (*this)[i];
    }
    const T& front() const { return (*this)[0]; }
    const T& back() const { return (*this)[size() - 1]; }

    const_iterator begin() const { return spine_ ? const_iterator(spine_->cbegin()) : const_iterator(); }
    const_iterator end() const { return spine_ ? const_iterator(spine_->cend()) : const_iterator(); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }

    // Writable access to one element: unshares the spine and that element only. The reference
    // holds until the list is next copied or changed; do not write through it after a copy.
    T& mutableAt(size_type i) {
        if (i >= size()) throw std::out_of_range("CowList::mutableAt");
        Element& element = ownSpine()[i];
        if (!isUnique(element)) element = std::make_shared<T>(std::as_const(*element));
        return *element;
    }
    T& mutableAt(const_iterator position) { return mutableAt(indexOf(position)); }

    void reserve(size_type n) { ownSpine().reserve(n); }
    void clear() { spine_.reset(); }

    void push_back(const T& value) { ownSpine().push_back(std::make_shared<T>(value)); }
    void push_back(T&& value) { ownSpine().push_back(std::make_shared<T>(std::move(value))); }
    template <class... Args>
    T& emplace_back(Args&&... args) {
        return *ownSpine().emplace_back(std::make_shared<T>(std::forward<Args>(args)...));
    }
    void pop_back() { ownSpine().pop_back(); }
    // Appends the element at `index` of `source` itself, shared with it rather than copied.
    void appendShared(const CowList& source, size_type index) {
        if (index >= source.size()) throw std::out_of_range("CowList::appendShared");
        Element element = (*source.spine_)[index];
        ownSpine().push_back(std::move(element));
    }

    const_iterator insert(const_iterator position, T value) {
        size_type index = indexOf(position);
        Spine& spine = ownSpine();
        spine.insert(spine.begin() + static_cast<difference_type>(index), std::make_shared<T>(std::move(value)));
        return begin() + static_cast<difference_type>(index);
    }
    const_iterator erase(const_iterator position) { return erase(position, position + 1); }
    const_iterator erase(const_iterator first, const_iterator last) {
        size_type from = indexOf(first);
        size_type to = indexOf(last);
        Spine& spine = ownSpine();
        spine.erase(spine.begin() + static_cast<difference_type>(from), spine.begin() + static_cast<difference_type>(to));
        return begin() + static_cast<difference_type>(from);
    }

    std::vector<T> toVector() const { return std::vector<T>(begin(), end()); }

    friend bool operator==(const CowList& a, const CowList& b) {
        if (a.spine_ == b.spine_) return true;
        if (a.size() != b.size()) return false;
        for (size_type i = 0; i < a.size(); ++i) {
            const Element& x = (*a.spine_)[i];
            const Element& y = (*b.spine_)[i];
            if (x != y && !(*x == *y)) return false;
        }
        return true;
    }

private:
    template <class It>
    void assign(It first, It last) {
        auto spine = std::make_shared<Spine>();
        if constexpr (std::forward_iterator<It>) spine->reserve(static_cast<size_type>(std::distance(first, last)));
        for (; first != last; ++first) spine->push_back(std::make_shared<T>(*first));
        spine_ = std::move(spine);
    }

    size_type indexOf(const_iterator position) const {
        return spine_ ? static_cast<size_type>(position.it_ - spine_->cbegin()) : 0;
    }

    // A handle held by this list alone; the fence pairs with the release of the last other holder,
    // so that its reads happen before our writes.
    template <class U>
    static bool isUnique(const std::shared_ptr<U>& handle) {
        if (handle.use_count() != 1) return false;
        std::atomic_thread_fence(std::memory_order_acquire);
        return true;
    }

    Spine& ownSpine() {
        if (!spine_) {
            spine_ = std::make_shared<Spine>();
        } else if (!isUnique(spine_)) {
            spine_ = std::make_shared<Spine>(*spine_);
        }
        return *spine_;
    }

    std::shared_ptr<Spine> spine_;
};

}  // namespace kavri
