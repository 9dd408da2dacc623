#include "feedback/music.h"

#include <string_view>

#include "state/secure_prefs.h"

void Music::Bind(Binder<Music>& b) {
  b.Field("audioSource", &Music::audioSource);
  b.Field("musicClips", &Music::musicClips);
  b.Field("currentType", &Music::currentType);
}

void Music::Awake() {
  instance = this;
}

void Music::OnDestroy() {
  if (instance == this) instance = nullptr;
}

bool Music::IsEnabled() {
  return CPlayerPrefs::GetBool(kSettingKey, true);
}

void Music::Store(bool enabled) {
  CPlayerPrefs::SetBool(kSettingKey, enabled);
  // Kept from the moment the player flips it, whatever ends the game next.
  CPlayerPrefs::Save();
}

void Music::SetEnabled(bool enabled, bool updateMusic) {
  Store(enabled);
  if (updateMusic) UpdateSetting();
}

void Music::UpdateSetting() {
  if (!audioSource) return;
  if (IsEnabled())
    Play(currentType);
  else
    audioSource->Stop();
}

float Music::StartVolume(Type type) {
  // The menu track plays at full volume; the level tracks sit lower under the effects.
  const int i = static_cast<int>(type);
  const bool home =
      i >= 0 && i < EnumNames<Type>::count && std::string_view(EnumNames<Type>::names[i]) == "Home";
  return home ? 1.0f : 0.5f;
}

void Music::Play(Type type) {
  if (type == Type::None || !audioSource) return;
  if (type == currentType && audioSource->isPlaying()) return;
  currentType = type;
  const size_t index = static_cast<size_t>(type);
  audioSource->SetClip(index < musicClips.size() ? musicClips[index] : nullptr);
  // Two fades at once would each restart the channel at their own type's volume.
  if (m_fade) StopCoroutine(m_fade);
  m_fade = 0;
  m_fading = true;
  // The fade runs to its first wait at once; from a silent channel it is already over here.
  const CoroutineHandle fade = StartCoroutine(CrossFade(type));
  if (m_fading) m_fade = fade;
}

void Music::Stop() {
  if (audioSource) audioSource->Stop();
}

Coroutine Music::CrossFade(Type type) {
  while (audioSource && audioSource->volume() >= 0.1f) {
    audioSource->SetVolume(audioSource->volume() - kFadeStep);
    co_await WaitForSecondsRealtime{kFadeInterval};
  }
  m_fade = 0;
  m_fading = false;
  AudioSource* channel = audioSource.get();
  if (!channel) co_return;
  channel->Stop();
  if (IsEnabled()) channel->Play();
  channel->SetVolume(StartVolume(type));
}

REGISTER_COMPONENT(Music);
