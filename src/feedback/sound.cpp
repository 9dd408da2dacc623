/*
 * Turns effect ids into clips through tables and plays them as one-shots on three channels. The
 * id-based effect calls go through PlayOn, which sets the channel's volume first. They don't read
 * the stored switch: it reaches the channels as a mute flag, so UpdateSetting has to run after the
 * switch changes.
 */
#include "feedback/sound.h"

#include "state/secure_prefs.h"

void Sound::Bind(Binder<Sound>& b) {
  b.Field("audioSource", &Sound::audioSource);
  b.Field("loopAudioSource", &Sound::loopAudioSource);
  b.Field("audioSourceStar", &Sound::audioSourceStar);
  b.Field("buttonClips", &Sound::buttonClips);
  b.Field("otherClips", &Sound::otherClips);
}

void Sound::Awake() {
  instance = this;
}

void Sound::OnDestroy() {
  // A newer Sound may have taken over `instance` already; destroying the older one must not clear
  // it.
  if (instance == this) instance = nullptr;
}

bool Sound::IsEnabled() {
  return CPlayerPrefs::GetBool(kSettingKey, true);
}

// Being static, this touches no channel: a live Sound keeps its old mute state until
// UpdateSetting.
void Sound::Store(bool enabled) {
  CPlayerPrefs::SetBool(kSettingKey, enabled);
  // Kept from the moment the player flips it, whatever ends the game next.
  CPlayerPrefs::Save();
}

void Sound::SetEnabled(bool enabled) {
  Store(enabled);
  UpdateSetting();
}

void Sound::UpdateSetting() {
  const bool muted = IsMuted();
  for (const Ref<AudioSource>* channel : {&audioSource, &loopAudioSource, &audioSourceStar})
    if (AudioSource* c = channel->get()) c->SetMute(muted);
}

void Sound::PlayButton(Button type) {
  const size_t index = static_cast<size_t>(type);
  if (!audioSource || index >= buttonClips.size()) return;
  audioSource->PlayOneShot(buttonClips[index]);
}

const AudioClip* Sound::OtherClip(Others type) const {
  const size_t index = static_cast<size_t>(type);
  // With 11 clips, FlyMissile (11) is out of range and gives null.
  return index < otherClips.size() ? otherClips[index] : nullptr;
}

void Sound::PlayOn(const Ref<AudioSource>& channel, Others type, float volume) {
  AudioSource* c = channel.get();
  if (!c) return;
  // The volume stays on the channel: after Play(Others::Shoot, 0.5f), PlayButton also plays at
  // 0.5.
  c->SetVolume(volume);
  c->PlayOneShot(OtherClip(type));
}

void Sound::Play(Others type, float volume) {
  PlayOn(audioSource, type, volume);
}

void Sound::PlayStar(Others type, float volume) {
  PlayOn(audioSourceStar, type, volume);
}

void Sound::PlayLooping(Others type, float volume) {
  PlayOn(loopAudioSource, type, volume);
}

void Sound::StopLooping() {
  if (loopAudioSource) loopAudioSource->Stop();
}

void Sound::Play(const AudioClip* clip) {
  if (audioSource) audioSource->PlayOneShot(clip);
}

void Sound::Play(AudioSource* channel) {
  // `channel` may be outside the three that get muted, so the switch is checked here, at the start
  // only.
  if (channel && IsEnabled()) channel->Play();
}

REGISTER_COMPONENT(Sound);
REGISTER_COMPONENT(ButtonSound);
REGISTER_COMPONENT(OtherSound);
