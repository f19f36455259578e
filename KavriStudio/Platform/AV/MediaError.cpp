/*
 * Pairs each kind of media failure with the fixed message the user sees, while the technical
 * detail stays apart for logs, and tells cancellations from real failures.
 */
#include "Platform/AV/MediaError.hpp"

#include "Platform/Dispatch/CancellationToken.hpp"

namespace kavri::av {

MediaError::MediaError(MediaErrorKind kind, std::string detail)
    : UserFacingError(messageFor(kind)), kind_(kind), detail_(std::move(detail)) {}

std::string MediaError::messageFor(MediaErrorKind kind) {
    switch (kind) {
    case MediaErrorKind::cannotOpen: return "미디어 파일을 열 수 없습니다.";
    case MediaErrorKind::unsupportedFormat: return "지원하지 않는 미디어 형식입니다.";
    case MediaErrorKind::damaged: return "미디어 파일이 손상되었습니다.";
    case MediaErrorKind::noVideoTrack: return "영상 트랙이 없습니다.";
    case MediaErrorKind::noAudioTrack: return "오디오 트랙이 없습니다.";
    case MediaErrorKind::decodeFailed: return "미디어 디코딩에 실패했습니다.";
    case MediaErrorKind::encoderUnavailable: return "이 Mac에서 코덱·해상도·프레임률 조합을 인코딩할 수 없습니다.";
    case MediaErrorKind::encodeFailed: return "영상 인코딩에 실패했습니다.";
    case MediaErrorKind::destinationExists: return "기존 파일 또는 원본에 덮어쓸 수 없습니다. 새 이름으로 내보내세요.";
    case MediaErrorKind::writeFailed: return "출력 파일을 마무리하지 못했습니다.";
    case MediaErrorKind::invalidArgument: return "미디어 설정이 올바르지 않습니다.";
    }
    // Reached only by a value outside the enumerators, since each case above returns.
    return "미디어 파일을 열 수 없습니다.";
}

// Rethrows the stored exception to sort it by type, as an exception_ptr cannot be inspected
// directly. `error` must hold an exception: rethrowing a null pointer is undefined.
bool isCancellation(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const dispatch::Cancelled&) {
        return true;
    } catch (const MediaCancelled&) {
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace kavri::av
